#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;

namespace ostrel {

enum class NoticeKind { Warning, Information };

// Every message the program shows goes through here, so tests can record
// them instead of opening a modal box. A detail, when there is one, is the
// box's detailed text, behind its details button.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Warning(const QString& text, const QString& detail = {}) = 0;
    virtual void Error(const QString& text, const QString& detail = {}) = 0;
    // A box that does not wait for the operator: the window and the loop go
    // on. A new notice takes the place of one still shown.
    virtual void Notice(NoticeKind kind, const QString& text, const QString& details) = 0;
};

// Modal boxes with an OK button and the application's name as title.
class QtMessageBoxes : public MessageBoxes {
public:
    void Warning(const QString& text, const QString& detail = {}) override;
    void Error(const QString& text, const QString& detail = {}) override;
    void Notice(NoticeKind kind, const QString& text, const QString& details) override;

private:
    QPointer<QMessageBox> notice_;
};

}  // namespace ostrel
