#pragma once

#include <QIcon>
#include <QToolButton>
#include <QWidget>

namespace platform {

class DataSet;

// The platform's fonts in the sizes the windows were laid out for: the general sans-serif
// face and the fixed-pitch one, by character height in pixels.
QFont defaultFont(int pixelSize = 11);
QFont fixedFont(int pixelSize, bool bold);

// A flat button showing only a picture: one bitmap holding the normal image and its greyed
// variant side by side (each square), with a tooltip.
class PictureButton : public QToolButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);
    void setGlyph(const QPixmap &bothImages);
};

// First, Prior, Next and Last for one dataset. All are disabled while the dataset is closed;
// First and Prior at its beginning, Next and Last at its end.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last };

    explicit Navigator(QWidget *parent = nullptr);
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    QToolButton *button(Button which) const { return m_buttons[which]; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateButtons();
    void click(Button which);

    DataSet *m_dataSet = nullptr;
    QToolButton *m_buttons[4] = {};
};

} // namespace platform
