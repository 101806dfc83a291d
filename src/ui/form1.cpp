// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "form1.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "box_accessibles.h"
#include "cached_line_edit.h"
#include "conversions.h"
#include "form_layout.h"
#include "received_view.h"
#include "service_table.h"
#include "text_boxes.h"
#include "visible_controls_box.h"

namespace ostrel {

namespace {

QColor InactiveBorderColour() { return QGuiApplication::palette().color(QPalette::Inactive, QPalette::Window); }

// The boxes the program writes bytes, numbers and words into, under a
// stream many times a second.
bool ShowsReceivedText(const TextBoxDesign& design)
{
    return design.ReceivedValue || design.Name == "TxtReceive" || design.Name == "TelegramView"
        || design.Name.starts_with("Untreat(");
}

void StyleBox(QWidget& box, const TextBoxDesign& design)
{
    box.setObjectName(QString::fromStdString(design.Name));
    // A screen reader says what the operator reads beside the box; the
    // design's name stays there for tools and tests.
    box.setAccessibleName(QString::fromStdString(design.Spoken));
    box.setAccessibleDescription(box.objectName());
    box.setGeometry(TwipsRect(design.Left, design.Top, design.Width, design.Height));
    QFont font = ResolveFont(design.Font);
    // Shaping their Latin text in a monospaced font changes no glyph and no
    // place, and is most of the time laying it out takes. Scripts that need
    // shaping are shaped still.
    if (ShowsReceivedText(design))
        font.setStyleStrategy(QFont::PreferNoShaping);
    box.setFont(font);
    if (design.ReceivedValue) {
        QPalette palette = box.palette();
        palette.setColor(QPalette::Base, InactiveBorderColour());
        box.setPalette(palette);
    }
}

void AddTextBox(QWidget& form, const TextBoxDesign& design)
{
    if (design.Kind == BoxKind::MultiLine) {
        // The raw received bytes draw their control bytes as dots; the
        // tables the program rewrites under a stream are drawn by views.
        QPlainTextEdit* box = design.Name == "TxtReceive" ? new VisibleControlsBox(&form)
            : ShowsReceivedText(design)                   ? new ServiceTable(&form)
                                                          : new QPlainTextEdit(&form);
        // Read-only before a screen reader first asks about the box, which
        // naming it may make it do.
        box->setReadOnly(design.ReadOnly);
        StyleBox(*box, design);
        return;
    }
    // The received values change under a stream; their looks are kept.
    auto* box = design.ReceivedValue ? new CachedLineEdit(&form) : new QLineEdit(&form);
    box->setReadOnly(design.ReadOnly);
    StyleBox(*box, design);
    box->setAlignment(design.Alignment);
    if (design.MaxLength > 0)
        box->setMaxLength(design.MaxLength);
    SetText(*box, QString::fromStdString(design.Text));
}

void AddButton(QWidget& form, const ButtonDesign& design)
{
    auto* button = new QPushButton(QString::fromStdString(design.Caption), &form);
    button->setObjectName(QString::fromStdString(design.Name));
    button->setAccessibleDescription(button->objectName());
    button->setGeometry(TwipsRect(design.Left, design.Top, design.Width, design.Height));
    button->setFont(ResolveFont(ButtonFont));
}

void AddLabel(QWidget& form, const LabelDesign& design)
{
    auto* label = new QLabel(QString::fromStdString(design.Caption), &form);
    label->setObjectName(QString::fromLatin1(design.Name));
    label->setAccessibleDescription(label->objectName());
    label->setGeometry(TwipsRect(design.Left, design.Top, design.Width, design.Height));
    label->setFont(ResolveFont(LabelFont));
    label->setAlignment(design.Alignment);
    // A screen reader then ties the label and its box together.
    if (design.Labels)
        label->setBuddy(form.findChild<QWidget*>(QString::fromLatin1(design.Labels), Qt::FindDirectChildrenOnly));
}

}  // namespace

Form1::Form1(Declarations& state, SerialComponent& serial, MessageBoxes& boxes)
    : state_(state), serial_(serial), boxes_(boxes), send_(state, serial, boxes, controls_)
{
    InstallBoxAccessibles();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorin Ostrel I"));
    setFont(ResolveFont(FormFont));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(TwipsToPixels(DesignClientWidth), TwipsToPixels(DesignClientHeight));
    // A window of a fixed size has nothing to maximize to; Qt's own
    // decorations (under Wayland) would offer it all the same.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (PlacesItsWindow())
        move(TwipsToPixels(1815), TwipsToPixels(2520));

    BuildControls();
    ConnectHandlers();
}

void Form1::BuildControls()
{
    for (const TextBoxDesign& design : TextBoxes())
        AddTextBox(*this, design);
    for (const ButtonDesign& design : Buttons())
        AddButton(*this, design);
    for (const LabelDesign& design : Labels())
        AddLabel(*this, design);
    controls_ = FindControls(*this);
    std::vector<CachedLineEdit*> received;
    for (auto* box : findChildren<CachedLineEdit*>(Qt::FindDirectChildrenOnly))
        received.push_back(box);
    new ReceivedView(*this, std::move(received));
    for (auto* table : findChildren<ServiceTable*>(Qt::FindDirectChildrenOnly))
        new TableView(*this, *table);
}

void Form1::ConnectHandlers()
{
    const std::pair<const char*, void (Form1::*)()> clicks[] = {
        {"Auto", &Form1::Auto_Click},       {"Manual", &Form1::Manual_Click},     {"Start", &Form1::Start_Click},
        {"Stop", &Form1::Stop_Click},       {"Left", &Form1::Left_Click},         {"Right", &Form1::Right_Click},
        {"Scan_on", &Form1::Scan_on_Click}, {"Scan_off", &Form1::Scan_off_Click}, {"RE00", &Form1::RE00_Click},
        {"RE10", &Form1::RE10_Click},       {"RE20", &Form1::RE20_Click},         {"RE30", &Form1::RE30_Click},
        {"TR00", &Form1::TR00_Click},       {"TR10", &Form1::TR10_Click},         {"TR20", &Form1::TR20_Click},
        {"TR30", &Form1::TR30_Click},       {"CMDsend", &Form1::CMDsend_Click},   {"DataSend", &Form1::DataSend_Click},
        {"More", &Form1::More_Click},       {"Debugme", &Form1::Debugme_Click},
    };
    for (const auto& [name, handler] : clicks)
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, handler);
    connect(controls_.TxtSAD, &QLineEdit::textChanged, this, &Form1::TxtSAD_Change);
}

void Form1::Form_Load() { PlaceOnScreen(); }

// A quarter of the free width from the left and half of the free height
// from the top, worked out in twips as the design does.
void Form1::PlaceOnScreen()
{
    if (!PlacesItsWindow())
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->geometry().size();
    const auto offset = [](double freeTwips, int parts) { return static_cast<long>(RoundHalfEven(freeTwips)) / parts; };
    const long left = offset(double(size.width()) * TwipsPerPixel - width() * TwipsPerPixel, 4);
    const long top = offset(double(size.height()) * TwipsPerPixel - height() * TwipsPerPixel, 2);
    move(screen->geometry().topLeft() + QPoint(TwipsToPixels(left), TwipsToPixels(top)));
}

// The program's end closes the port.
void Form1::Form_Unload() { emit ProgramEnding(0); }

void Form1::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void Form1::AppendConfigurationLines(const QString& lines) { AppendLines(*controls_.Text1, lines); }

void Form1::Debugme_Click()
{
    state_.ServiceMode = !state_.ServiceMode;
    // The outer width doubles or halves, frame included, so the client
    // area grows by more than its design width.
    const int frame = frameGeometry().width() - width();
    const int outer = frameGeometry().width();
    const int newOuter = state_.ServiceMode ? outer * 2 : static_cast<int>(std::lround(outer / 2.0));
    setFixedWidth(newOuter - frame);
    KeepOnScreen();
}

// A window widened beyond its screen's right edge moves left just enough
// to be whole on it again; one that fits stays where it is.
void Form1::KeepOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen || !PlacesItsWindow())
        return;
    const QRect available = screen->availableGeometry();
    const QRect outer = frameGeometry();
    const int beyond = outer.right() - available.right();
    if (beyond > 0)
        move(std::max(available.left(), outer.left() - beyond), outer.top());
}

bool PlacesItsWindow() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace ostrel
