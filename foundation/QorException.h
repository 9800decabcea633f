#pragma once
// The two exception kinds of the program.
//
// StandardException carries a fixed English text, exactly as raised (most begin
// with the routine in square brackets). QorException is the program's own
// exception: its constructor writes the message to the log through the log
// hook that the shell installs; without a hook it only carries the text.
#include <functional>
#include <stdexcept>
#include <string>

class StandardException : public std::runtime_error {
public:
    explicit StandardException(const std::string& text) : std::runtime_error(text) {}
};

class QorException : public std::runtime_error {
public:
    explicit QorException(const std::string& text);
};

// How grave a log line is. The log file holds only the text; the severity
// goes beside it to whoever watches the log (the tests fail on a fault).
//   Fault        the program or its shipped data is wrong: a missing or bad
//                file of the game, a broken rule, every QorException;
//   Warning      something outside the game is off and was worked around: a
//                player's file that cannot be read or deleted, a display mode
//                that cannot be set, an add-on of another game;
//   Information  how the program is doing: start-up steps, the frame rate.
enum class TLogSeverity { Fault, Warning, Information };

using QorLogHook = std::function<void(const std::string&)>;

// Installs the hook that every QorException writes its message to; returns the
// previous one. An empty hook turns logging off.
QorLogHook SetQorLogHook(QorLogHook hook);
