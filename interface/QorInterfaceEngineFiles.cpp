// The interface engine's files: the interface file that builds the widgets,
// its default lines, and the language files laid over the widgets.
#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"

// State holds this only during LoadInterface's property pass. ApplyXMLFile leaves State empty, so
// code that reads it can tell the two apart.
static const char* const ReadingState = "osReadingState";

// The steps depend on each other: all objects are created before ResolveParents, so an element may
// name a parent that comes later in the file, and CreateInterfaceObjects also writes the default
// lines into the document that ApplyProperties then reads. Nothing is cleared first, so widgets
// already in the engine stay.
void TQorInterfaceEngine::LoadInterface(TMemoryStream& stream)
{
    Parser.LoadFromStream(stream);
    // A file without a Version attribute leaves the version and info line of the previous load in
    // place.
    if (!Parser.Tags.empty())
        if (const TQorParserAttribute* version = Parser.Tags.front()->FindAttribute("Version")) {
            InterfaceFileVersion = version->Value;
            InterfaceFileInfo = "QorInterafce XML file: V" + version->Value;
        }
    UpdateScreenSize();
    CreateInterfaceObjects();
    ResolveParents();
    CollectFormChildren();
    State = ReadingState;
    try {
        ApplyProperties(false);
    } catch (...) {
        // Without this, an error in one property would leave the engine marked as reading for
        // good.
        State.clear();
        throw;
    }
    State.clear();
    BuildTabOrders();
    // Setting properties may mark widgets as changed, and a fresh load should not count as a
    // change. Unlike ClearChanges, this leaves OldRect alone.
    for (const auto& obj : Items())
        if (auto* widget = dynamic_cast<TQorInterfaceObject*>(obj.get()))
            widget->SetChanged(false);
}

static bool HasSingleAttribute(const TQorXMLTag& tag, const char* name)
{
    // The size is tested first because front() on an empty list is undefined.
    return tag.Attributes.size() == 1 && tag.Attributes.front()->Name == name;
}

void TQorInterfaceEngine::CreateInterfaceObjects()
{
    const std::string p = "[TQorInterfaceEngine.CreateInterfaceObjects] ";
    if (Parser.Tags.empty())
        throw StandardException(p + "XML file does not has tags!");
    TQorXMLTag& root = *Parser.Tags.front();
    // A root without elements is accepted whatever its name; the name is checked only when there
    // is something to create.
    if (root.Tags.empty())
        return;
    if (root.Name != "QorInterface")
        throw StandardException(p + "XML file does not has \"QorInterface\" tag!");
    // By index: default lines add elements to the document while it is read.
    for (size_t i = 0; i < root.Tags.size(); ++i) {
        TQorXMLTag& o = *root.Tags[i];
        if (o.Name != "o")
            throw StandardException(p + "QorInterface XML file contains wrong tag!");
        if (o.Attributes.size() != 1)
            throw StandardException(p + "Tag <o> has wrong number of attributes!");
        if (o.Attributes.front()->Name != "c")
            throw StandardException(p + "Tag <o> does not has \"c\" attribute!");
        if (o.Tags.empty())
            throw StandardException(p + "Tag <o> does not has subtags!");
        const std::string className = o.Attributes.front()->Value;
        const std::string q = p + "[ClassName:" + className + "] ";
        // A TQorDefaults element creates no object. Its lines reach elements before and after it,
        // because objects take their properties only later, in ApplyProperties.
        const bool defaults = className == "TQorDefaults";
        std::string parentName, name;
        for (size_t k = 0; k < o.Tags.size(); ++k) {
            const TQorXMLTag& prop = *o.Tags[k];
            if (prop.Name != "p")
                throw StandardException(q + "Tag <o> contains wrong subtag!");
            if (prop.Attributes.size() != 1)
                throw StandardException(q + "Tag <p> has wrong number of attributes!");
            const TQorParserAttribute& n = *prop.Attributes.front();
            if (n.Name != "n")
                throw StandardException(q + "Tag <p> does not has \"n\" attribute!");
            if (defaults) {
                if (n.Value != "DefLine")
                    throw StandardException(q + "Tag <p> has wrong \"n\" attribute value!");
                ApplyDefaultLine(std::string(prop.Value));
            } else if (n.Value == "ParentName") {
                parentName = prop.Value;
            } else if (n.Value == "Name") {
                name = prop.Value;
            }
        }
        if (defaults)
            continue;
        // The other properties are not looked at here. If a name is given twice, the last one
        // counts.
        if (parentName.empty() || name.empty())
            throw StandardException(q + "Attribute <n> does not has Name: \"ParentName\" or \"Name\"!");
        CreateObject(name, parentName, className);
    }
}

std::string TQorInterfaceEngine::DefLinePars(const std::string& line)
{
    // Only the first two separators split, so the value may hold more: "C;Prop;a;b" has the value
    // "a;b". A missing first separator carries npos on to the check below.
    size_t first = line.find(';');
    size_t second = first == std::string::npos ? first : line.find(';', first + 1);
    if (second == std::string::npos)
        throw StandardException("[TQorInterfaceEngine.DefLinePars] \";\" not found!");
    // For "TQorLabel;Width;100" the separators are at 9 and 15, so the property is the 15 - 9 - 1
    // = 5 characters from 10, "Width". The value is not trimmed, since its blanks may matter.
    return TrimControls(line.substr(0, first)) + QorLineBreak + TrimControls(line.substr(first + 1, second - first - 1)) +
           QorLineBreak + line.substr(second + 1) + QorLineBreak;
}

void TQorInterfaceEngine::ApplyDefaultLine(const std::string& line)
{
    std::vector<std::string> parts = SplitLines(DefLinePars(line));
    // A value that itself spans lines gives more than three parts and is refused.
    if (parts.size() != 3)
        throw StandardException("[TQorInterfaceEngine.ApplyDefaultLine] DefLine does not have 3 parameters!");
    const std::string& className = parts[0];
    const std::string& propName = parts[1];
    const std::string& value = parts[2];
    if (Parser.Tags.empty())
        return;
    TQorXMLTag& root = *Parser.Tags.front();
    for (const auto& o : root.Tags) {
        if (o->Name != "o" || o->Attributes.empty() || o->Attributes.front()->Name != "c" ||
            o->Attributes.front()->Value != className || o->Tags.empty())
            continue;
        // An element's own property wins over the default. An added default counts as own from
        // then on, so of two default lines for the same class and property the first one holds.
        bool own = false;
        for (const auto& prop : o->Tags)
            if (prop->Name == "p" && !prop->Attributes.empty() && prop->Attributes.front()->Name == "n" &&
                SameTextAscii(prop->Attributes.front()->Value, propName)) {
                own = true;
                break;
            }
        if (!own)
            o->AddTag("p", value)->AddAttribute("n", propName);
    }
}

void TQorInterfaceEngine::ApplyProperties(bool recording)
{
    TQorXMLTag* root = Parser.FindTag("QorInterface");
    if (!root)
        return;
    for (size_t i = 0; i < root->Tags.size(); ++i) {
        const TQorXMLTag& o = *root->Tags[i];
        if (o.Name != "o" || o.Tags.empty())
            continue;
        const TQorXMLTag* nameProp = nullptr;
        // The whole element is checked before any of its properties is set. A malformed one
        // therefore changes nothing itself, but the elements before it keep what they were given.
        for (const auto& prop : o.Tags) {
            if (prop->Name != "p" || !HasSingleAttribute(*prop, "n"))
                return; // a malformed entry ends the pass
            if (prop->Attributes.front()->Value == "Name")
                nameProp = prop.get();
        }
        TQorObject* obj = nameProp ? FindObject(nameProp->Value) : nullptr;
        // Elements without a Name, such as TQorDefaults, and names the engine does not know are
        // passed over.
        if (!obj)
            continue;
        // Taken once before the loop, so every record of this element carries the same name, even
        // though Name is itself among the properties set.
        const std::string objectName = obj->GetName();
        for (const auto& prop : o.Tags) {
            const std::string& propName = prop->Attributes.front()->Value;
            // The old value must be read before SetPropValue overwrites it.
            if (recording && propName != "Name")
                AddModProp(objectName, propName, VarToStr(GetPropValue(*obj, propName)));
            SetPropValue(*obj, propName, prop->Value);
        }
    }
}

bool TQorInterfaceEngine::AddModProp(const std::string& objectName, const std::string& propName,
                                     const std::string& oldValue)
{
    // The first record stands: if a caption goes from "Play" to "Jouer" and then to "Spielen", the
    // record keeps "Play". The object name is matched with its case, the property without.
    for (const auto& record : ModProps.Tags) {
        const TQorParserAttribute* object = record->FindAttribute("Object");
        const TQorParserAttribute* prop = record->FindAttribute("Prop");
        if (object && prop && object->Value == objectName && SameTextAscii(prop->Value, propName))
            return false;
    }
    TQorXMLTag* record = ModProps.AddTag("ModProp", oldValue);
    record->AddAttribute("Object", objectName);
    record->AddAttribute("Prop", propName);
    return true;
}

void TQorInterfaceEngine::ApplyXMLFile(const std::string& fileName)
{
    // This replaces the document in Parser. Values from an earlier language file are not undone
    // first, so a property the new file lacks keeps the earlier text unless RestoreModProps runs
    // before.
    Parser.LoadFromFile(fileName);
    ApplyProperties(true);
}

void TQorInterfaceEngine::RestoreModProps()
{
    for (size_t i = 0; i < Items().size(); ++i) {
        TQorObject& obj = *Items()[i];
        // The records stay after the restore, so the next language file does not record these
        // properties again. Records whose object no longer exists match nothing.
        for (const auto& record : ModProps.Tags) {
            const TQorParserAttribute* object = record->FindAttribute("Object");
            const TQorParserAttribute* prop = record->FindAttribute("Prop");
            if (object && prop && object->Value == obj.GetName())
                SetPropValue(obj, prop->Value, record->Value);
        }
    }
}

std::string TQorInterfaceEngine::GetInfo() const
{
    const std::string indent = std::string(QorLineBreak) + "\t\t";
    return "QorInterfaceInfo:" + indent + InterfaceFileInfo + indent + "QorInterfaceEngine: V3.06 (29.06.05)" + indent +
           "QorInterfaceClasses: V3.10 (29.06.05)";
}
