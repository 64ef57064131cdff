#pragma once

#include "platform/DataSet.h"

#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace platform {

// The platform's fonts in the sizes the windows were laid out for: the general sans-serif
// face and the fixed-pitch one, by character height in pixels.
QFont defaultFont(int pixelSize = 11);
QFont fixedFont(int pixelSize, bool bold);

// A flat button showing only a picture: one bitmap holding the normal image and its greyed
// variant side by side (each square), with a tooltip. Having no caption, it is known to
// assistive technology by its tooltip.
class PictureButton : public QToolButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);
    void setGlyph(const QPixmap &bothImages);

protected:
    bool event(QEvent *event) override;
};

// First, Prior, Next and Last for one dataset. All are disabled while the dataset is closed;
// First and Prior at its beginning, Next and Last at its end. The navigator is one stop in
// the tab order: Left and Right choose a button, Space presses it.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last };

    explicit Navigator(QWidget *parent = nullptr);
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    QToolButton *button(Button which) const { return m_buttons[which]; }
    // What one record is called ("user"): the buttons are known to assistive technology as
    // "First user", "Prior user", "Next user" and "Last user".
    void setRecordName(const QString &name);

    int focusedButton() const { return m_focused; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateButtons();
    void click(Button which);

    QPointer<DataSet> m_dataSet; // guarded: the dataset may go first
    QToolButton *m_buttons[4] = {};
    int m_focused = First;
};

} // namespace platform
