#pragma once

#include <QString>

namespace ostrel {

// Every message the program shows goes through here, so tests can record
// them instead of opening a modal box.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Warning(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
};

// Modal boxes with an OK button and the application's name as title.
class QtMessageBoxes : public MessageBoxes {
public:
    void Warning(const QString& text) override;
    void Error(const QString& text) override;
};

}  // namespace ostrel
