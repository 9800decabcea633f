#include "foundation/QorException.h"

#include <utility>

namespace {
QorLogHook& LogHook()
{
    static QorLogHook hook;
    return hook;
}
} // namespace

QorException::QorException(const std::string& text) : std::runtime_error(text)
{
    if (const QorLogHook& hook = LogHook()) {
        try {
            hook(text);
        } catch (...) {
            // A log that cannot be written must not replace the error itself.
        }
    }
}

QorLogHook SetQorLogHook(QorLogHook hook)
{
    return std::exchange(LogHook(), std::move(hook));
}
