/*
 * Supplies the fonts, a flat picture button and a bar of four arrows that moves through a DataSet.
 * In the Navigator, a mouse click and the space bar both end in click, which moves the data set
 * inside dispatch. The arrows are not updated there: the data set's dataChanged and rowChanged
 * signals call updateButtons, which works out afresh which of them are enabled. The arrow buttons
 * take no focus themselves; the bar holds it, and m_focused remembers which button the keys act
 * on.
 */
#include "platform/Widgets.h"

#include "platform/Application.h"
#include "platform/DataSet.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <QFontDatabase>

namespace platform {

// The size is in pixels, not points, so it does not vary with the resolution the screen reports.
QFont defaultFont(int pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(pixelSize);
    return f;
}

QFont fixedFont(int pixelSize, bool bold)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

PictureButton::PictureButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // A click leaves the keyboard focus in the widget where the user was working.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// The picture holds two squares side by side, the normal image on the left and the disabled one on
// the right. A strip of 32 by 16 gives side 16, with the second image copied from x = 16.
void PictureButton::setGlyph(const QPixmap &bothImages)
{
    const int side = bothImages.height();
    QIcon icon;
    icon.addPixmap(bothImages.copy(0, 0, side, side), QIcon::Normal);
    icon.addPixmap(bothImages.copy(side, 0, side, side), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(side, side));
}

bool PictureButton::event(QEvent *event)
{
    // The button shows only an icon, so its tool tip also serves as the name for screen readers.
    // Each change of the tool tip overwrites an accessible name set earlier.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QToolButton::event(event);
}

namespace {

// The navigator's arrows: a bar at the end for First and Last, a triangle for each.
QIcon arrowIcon(Navigator::Button which)
{
    QPixmap normal(16, 16);
    normal.fill(Qt::transparent);
    QPixmap greyed = normal;
    for (QPixmap *pm : {&normal, &greyed}) {
        // The painter lives for one pass of the loop, so painting on each pixmap has ended before
        // the icon receives it.
        QPainter p(pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = pm == &normal ? QColor(0, 0, 0) : QColor(160, 160, 160);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const bool left = which == Navigator::First || which == Navigator::Prior;
        QPainterPath triangle;
        if (left) {
            triangle.moveTo(11, 3.5);
            triangle.lineTo(11, 12.5);
            triangle.lineTo(6.5, 8);
        } else {
            triangle.moveTo(5, 3.5);
            triangle.lineTo(5, 12.5);
            triangle.lineTo(9.5, 8);
        }
        triangle.closeSubpath();
        p.drawPath(triangle);
        // The bars stand just beyond the triangle's tip: First's spans x from 4 to 5.6 with the
        // tip at 6.5, Last's from 10.4 to 12 with the tip at 9.5.
        if (which == Navigator::First)
            p.drawRect(QRectF(4, 4, 1.6, 8));
        if (which == Navigator::Last)
            p.drawRect(QRectF(10.4, 4, 1.6, 8));
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(greyed, QIcon::Disabled);
    return icon;
}

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    // The position in this array is cast to Button and also indexes m_buttons, so its order must
    // match the enum's values, as must the order of the verbs in setRecordName.
    static const char *names[] = {"First", "Prior", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(names[i]));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(arrowIcon(Button(i)));
        // The arrows stay disabled until updateButtons finds an open data set with somewhere to
        // move.
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        m_buttons[i] = b;
    }
    setFocusPolicy(Qt::TabFocus);
}

void Navigator::setRecordName(const QString &name)
{
    static const char *verbs[] = {"First", "Prior", "Next", "Last"};
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setAccessibleName(QLatin1String(verbs[i]) + QLatin1Char(' ') + name);
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The choice stops at both ends instead of wrapping: Left on 0 stays at 0 and Right on 3
        // stays at 3. It may rest on a disabled button.
        m_focused = qBound(0, m_focused + (event->key() == Qt::Key_Left ? -1 : 1), 3);
        update();
        break;
    case Qt::Key_Space:
        // click does not look at the enabled state. Qt withholds mouse clicks from a disabled
        // button, but the keyboard needs this check.
        if (m_buttons[m_focused]->isEnabled())
            click(Button(m_focused));
        break;
    default:
        // The base class ignores keys it has no use for, so they travel on to the parent;
        // returning here keeps them from being accepted below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Navigator::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    // The chosen button's focus frame, drawn over the buttons' own painting.
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    p.drawRect(m_buttons[m_focused]->geometry().adjusted(2, 2, -3, -3));
}

void Navigator::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void Navigator::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Navigator::resizeEvent(QResizeEvent *)
{
    const int w = width() / 4;
    // The last button takes what the division leaves over: a width of 103 gives three buttons of
    // 25 and one of 28.
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setGeometry(i * w, 0, i == 3 ? width() - 3 * w : w, height());
}

void Navigator::setDataSet(DataSet *dataSet)
{
    // Without this the former data set would go on triggering updates, and setting the same one
    // twice would connect it twice.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::dataChanged, this, &Navigator::updateButtons);
        connect(m_dataSet, &DataSet::rowChanged, this, &Navigator::updateButtons);
    }
    updateButtons();
}

void Navigator::updateButtons()
{
    const bool open = m_dataSet && m_dataSet->active();
    const int rows = open ? m_dataSet->recordCount() : 0;
    // Record numbers count from 0, and standing on an edge row is enough to disable that
    // direction. With 5 rows, record 4 disables Next and Last; with a single row, record 0 is both
    // edges and all four go grey.
    const bool atBeginning = !open || m_dataSet->bof() || m_dataSet->recNo() <= 0;
    const bool atEnd = !open || m_dataSet->eof() || m_dataSet->recNo() >= rows - 1;
    m_buttons[First]->setEnabled(open && !atBeginning);
    m_buttons[Prior]->setEnabled(open && !atBeginning);
    m_buttons[Next]->setEnabled(open && !atEnd);
    m_buttons[Last]->setEnabled(open && !atEnd);
}

void Navigator::click(Button which)
{
    // The move runs inside dispatch so that an Error thrown by the data set ends in the default
    // error box.
    dispatch([this, which] {
        if (!m_dataSet)
            return;
        switch (which) {
        case First:
            m_dataSet->first();
            break;
        case Prior:
            m_dataSet->prior();
            break;
        case Next:
            m_dataSet->next();
            break;
        case Last:
            m_dataSet->last();
            break;
        }
    });
}

} // namespace platform
