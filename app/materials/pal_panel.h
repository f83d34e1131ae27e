// The palette's widgets (PalettePanel): the kind tabs TabStrip1_1..4, the
// sub-tab strip TabStrip2, the item area Picture1 with the cells Img_i and
// their names fname_i, VScroll1 and the option panels Pic_SEL_0..2.
#ifndef DOMORA2_MATERIALS_PAL_PANEL_H
#define DOMORA2_MATERIALS_PAL_PANEL_H

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QDrag;
class QPushButton;
class QScrollBar;
class QTabBar;
class QToolButton;

// The item area: paints the red frame around the selected cell's picture.
class PalPicture : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QRect frame;  // the selected picture's rectangle, framed 2 pixels outside it; empty: no frame
    std::function<void()> resized;  // the area's size changed

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class PalettePanel : public QWidget {
    Q_OBJECT
public:
    explicit PalettePanel(QWidget* parent);
    // The palette never holds the main window wider than its drawing areas.
    QSize minimumSizeHint() const override;

    // Kind tab pictures and which parts show (kinds 1..4).
    // The option combos from the remembered list indexes.
    void loadOptions();
    void showKind(int16_t kind);
    void showOptionPanels(int16_t kind, bool any);
    void setTabs(const QStringList& captions);
    void selectTab(int32_t tab);  // 1-based; no listing
    int32_t tabCount() const;
    int32_t currentTab() const;   // 1-based, 0 none
    void DispImage();
    void DispSelect(int32_t p);
    void ScrollSet();
    // Cells on a page and visible rows for the present size.
    int32_t cellsOnPage() const;
    QLabel* cellImage(int i) const { return img_[i]; }
    QLabel* cellName(int i) const { return fname_[i]; }
    PalPicture* picture() const { return picture1_; }
    QTabBar* tabStrip() const { return tabStrip2_; }
    QWidget* walkHost() const { return walkHost_; }
    // The drag of the item in `cell`, with the pointers of its kind.
    QDrag* makeDrag(int cell);
    void setCommentEnabled(bool on);
    void setColorButtonsEnabled(bool edit, bool remove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void startDrag(int cell);
    struct Layout {
        int W, H, L, c, r, rows, gx, gy, page;
    };
    Layout layout() const;
    QRect cellImageRect(const Layout& l, int cell) const;

    std::array<QToolButton*, 4> kindTabs_{};
    QTabBar* tabStrip2_ = nullptr;
    PalPicture* picture1_ = nullptr;
    std::array<QLabel*, 32> img_{};
    std::array<QLabel*, 32> fname_{};
    QScrollBar* vScroll1_ = nullptr;
    QLabel* colPicture_ = nullptr;
    std::array<QWidget*, 3> picSel_{};
    QWidget* walkHost_ = nullptr;
    QWidget* itemsBox_ = nullptr;
    QPushButton* commentView_ = nullptr;
    std::array<QPushButton*, 3> colMak_{};
    bool filling_ = false;
};

#endif
