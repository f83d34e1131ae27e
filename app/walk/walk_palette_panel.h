// The walk panel (WalkPalettePanel holding WalkPalette): four vertical
// sliders with their up and down buttons, the direction pad with the two
// sidestep buttons, the walk-method list, the collision box, the eye-height
// and step-height boxes, and the player of walk paths. It shows in the
// palette's place at the bottom of the main window while walk-through runs;
// its values live in g_wlk (walk/mai_walk.h).
#ifndef DOMORA2_WALK_WALK_PALETTE_PANEL_H
#define DOMORA2_WALK_WALK_PALETTE_PANEL_H

#include <QLabel>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimer;

// A picture control with press, move and release in its own pixels.
class WalkPanelImage : public QLabel {
    Q_OBJECT
public:
    explicit WalkPanelImage(const QString& name, QWidget* parent);
    std::function<void(float x, float y)> down, move;
    std::function<void()> up, click;
    // Shown by the program's tip window while the pointer moves over it.
    void setTip(const QString& tip);
    // Shows the picture `draw` makes at the label's size for `key` (a
    // picture's name); the picture shown for the same key and size stays,
    // as a control's state is shown again on every change of it. A hidden
    // label (the panel outside walk mode) draws it when it is next shown.
    void showPicture(const QString& key, std::function<QPixmap(QSize)> draw);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void drawPending();

    QString tip_;
    std::function<QPixmap(QSize)> pending_;
    QString shownKey_;
    QSize shownSize_;
    bool shown_ = false;
};

// The panel's background (WalkPalette) with the sliders' tracks.
class WalkPaletteArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class WalkPalettePanel : public QWidget {
    Q_OBJECT
public:
    explicit WalkPalettePanel(QWidget* parent);
    ~WalkPalettePanel() override;
    static WalkPalettePanel* instance();

    // Places the knobs and shows the method, texts and checks from g_wlk.
    void refresh();
    QTimer* sliderTimer() const { return sliderTimer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    WalkPanelImage* image(const QString& name, QRect at);

    QWidget* palette_ = nullptr;
    QComboBox* method_ = nullptr;
    QCheckBox* polling_ = nullptr;
    QLineEdit* tall_ = nullptr;
    QLineEdit* thresh_ = nullptr;
    QTimer* sliderTimer_ = nullptr;
};

// The panel's picture of a file name of the installation's bitmap folder
// (the walk panel's own pictures, drawn here).
QPixmap Wlk_Picture(const QString& file, QSize size);

void Wlk_RefreshPanel();
QTimer* Wlk_SliderTimerObject();

#endif
