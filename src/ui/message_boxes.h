#pragma once

#include <QString>

namespace ostrel {

// Every message the program shows goes through here, so tests can record
// them instead of opening a modal box. A detail, when there is one, is the
// box's detailed text, behind its details button.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Warning(const QString& text, const QString& detail = {}) = 0;
    virtual void Error(const QString& text, const QString& detail = {}) = 0;
};

// Modal boxes with an OK button and the application's name as title.
class QtMessageBoxes : public MessageBoxes {
public:
    void Warning(const QString& text, const QString& detail = {}) override;
    void Error(const QString& text, const QString& detail = {}) override;
};

}  // namespace ostrel
