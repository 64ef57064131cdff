/*
 * Builds the About dialog at fixed pixel positions and keeps its server line up to date. The
 * constructor makes every child widget, and their order matters: the blue file name is laid over
 * the sentence that holds it, and a see-through button is laid over both to take the click. That
 * click goes through platform::dispatch to SpeedButton1Click(), which starts WordPad with the
 * document. setServer() may be called again whenever the connection changes, and keyPressEvent()
 * keeps Esc from closing the dialog.
 */
#include "forms/TessmarkAbout.h"

#include "forms/Pictures.h"
#include "platform/Application.h"
#include "platform/Shell.h"
#include "platform/Widgets.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TTessmarkAboutForm *TessmarkAboutForm = nullptr;

// CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
// button named here are asked for.
TTessmarkAboutForm::TTessmarkAboutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TessmarkAboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFont(platform::defaultFont());
    // Every child is placed in absolute pixels without a layout, so the window must not be
    // resized.
    setFixedSize(394, 286);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 8, 41, 41);
    Bevel1->setFrameShape(QFrame::Panel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 12, 32, 32);
    Image1->setPixmap(pictures::programPixmap(32));

    // A separator is a line along the bottom edge of its area.
    auto separator = [this](const char *name, int y) {
        // The 2-pixel line sits 8 below the y given: separator("Bevel2", 136) draws at 144.
        auto *f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(8, y + 8, 377, 2);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };
    Bevel2 = separator("Bevel2", 136);
    Bevel3 = separator("Bevel3", 240);

    Label8 = new QLabel(QStringLiteral("Interbase Kelvaron Administration Utility"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setGeometry(10, 157, 372, 20);
    QFont titleFont = platform::defaultFont(16);
    titleFont.setBold(true);
    Label8->setFont(titleFont);
    Label8->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));

    Label9 = new QLabel(QStringLiteral("Version 1.0"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setFont(platform::defaultFont(16));
    Label9->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    Label9->move(116, 177);
    // adjustSize() finds the width the text needs in this font; the height is then set back to a
    // fixed 20.
    Label9->adjustSize();
    Label9->resize(Label9->width(), 20);

    Label10 = new QLabel(QStringLiteral("See Kelvaron.wri for further information"), this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->move(29, 221);
    Label10->adjustSize();
    Label10->resize(Label10->width(), 13);

    ServerLabel = new QLabel(this);
    ServerLabel->setObjectName(QStringLiteral("ServerLabel"));
    ServerLabel->setGeometry(10, 199, 372, 16);
    ServerLabel->setAlignment(Qt::AlignHCenter);
    // Needs ServerLabel to exist already; the empty name gives "Not connected" until a caller
    // knows better.
    setServer({});

    // The file name is drawn again, as a link, exactly over its place in the sentence.
    Label11 = new QLabel(QStringLiteral("Kelvaron.wri"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    QFont linkFont = font();
    linkFont.setUnderline(true);
    Label11->setFont(linkFont);
    Label11->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    // The filled background hides the same words of Label10 underneath, which would otherwise show
    // through.
    Label11->setAutoFillBackground(true);
    // Measured in the dialog's own font, the one Label10 is drawn with, and added to Label10's
    // left edge of 29.
    const int offset = QFontMetrics(font()).horizontalAdvance(QStringLiteral("See "));
    Label11->setGeometry(29 + offset, 221, QFontMetrics(linkFont).horizontalAdvance(Label11->text()) + 1, 13);

    // Made after Label11, so it is stacked above it and receives the mouse.
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(Label11->x() - 2, 220, Label11->width() + 4, 17);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    // Through dispatch, an error from starting the program ends in the error box instead of
    // escaping into Qt's event loop.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { platform::dispatch([this] { SpeedButton1Click(); }); });

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(152, 256, 89, 27);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Has to stay after the last child is made: a widget added below it would keep its own focus
    // policy.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w != OKButton)
            w->setFocusPolicy(Qt::NoFocus);
    }
}

void TTessmarkAboutForm::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Esc does not close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted and not passed on, because QDialog's own handler would reject the dialog on
        // Esc. Esc with a modifier still goes there.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTessmarkAboutForm::SpeedButton1Click()
{
    platform::startProgramWithDocument(
        {this, QStringLiteral("WORDPAD.EXE"), QStringLiteral("KELVARON.WRI"), QString()});
}

void TTessmarkAboutForm::setServer(const QString &server)
{
    ServerLabel->setText(server.isEmpty() ? QStringLiteral("Not connected") : QStringLiteral("Connected to ") + server);
}
