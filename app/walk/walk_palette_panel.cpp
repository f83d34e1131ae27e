/*
 * Builds the walk panel from painted labels and ordinary Qt controls, and passes what the user
 * does with them to the Wlk_ and Ply_ functions. Most widgets are tied by name to a control of
 * Ui(), and for the picture labels a change of that control's picture or enabled state leads to a
 * redraw here. Button pictures are drawn by code from a picture file name, whose ending tells the
 * pressed, released or disabled form. Knob positions and track ends live in g_wlk: building the
 * panel sets the track ends, the handlers change the positions, and refresh() moves the knobs to
 * match. The free functions at the end reach the panel through one file-level pointer and do
 * nothing without a panel.
 */
#include "walk/walk_palette_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "core/app_state.h"
#include "core/control_set.h"
#include "dialogs/tool_tip_form.h"
#include "platform/pictures.h"
#include "walk/mai_walk.h"

namespace {

// Set by the constructor and cleared by the destructor, so a null here means that no panel exists
// at the moment.
WalkPalettePanel* g_panel = nullptr;

// Needed for the Japanese captions and tips, which are UTF-8 literals and would be garbled by
// fromLatin1.
QString U(const char* s) { return QString::fromUtf8(s); }

// Geometry of the panel, pixels of WalkPalette.
constexpr int kButtonTop = 4, kButtonHeight = 16, kLowButtonTop = 120, kKnobHeight = 8;
// Column s starts at 8 + 34 * s, so the last one covers 110 to 136 and its slightly wider knob
// ends at 138, clear of the pad at 150.
constexpr int kColumnLeft = 8, kColumnStep = 34, kColumnWidth = 26;
const QRect kPad(150, 4, 94, 94);
constexpr int kPlayTop = 50, kPlayLeft = 380, kPlayStep = 32, kPlayWidth = 28;
// The walk-path list and its edit button in the top row right of the
// boxes; the panel is as wide as that row.
constexpr int kNamesWidth = 170, kEditLeft = kPlayLeft + kNamesWidth + 4, kEditWidth = 64;
// The edit button starts at 380 + 170 + 4 = 554 and the panel ends at 554 + 64 + 4 = 622.
constexpr int kPanelWidth = kEditLeft + kEditWidth + 4, kPanelHeight = 140;

// Slider button b: the direction its arrow points and its sign (wide,
// narrow, fast, slow carry their own marks).
struct Glyph {
    // Lower-case base name without the state ending; Wlk_Picture compares it with a name it has
    // put into the same form.
    const char* name;
    int kind;    // 0 arrow, 1 play, 2 pause, 3 stop, 4 wind forward, 5 wind back, 6 repeat, 7 record,
                 // 8 eye up, 9 eye down, 10 look up, 11 look down, 12 wide, 13 narrow, 14 fast, 15 slow
    double angle;  // arrows: degrees, 0 to the right, 90 up
};

// The spelling must match the file names used in build() and the cell names of PadPicture. A name
// must not itself end in "sel", "def" or "dsl", because Wlk_Picture cuts such an ending off before
// it searches here.
const Glyph kGlyphs[] = {
    {"high", 8, 0},      {"low", 9, 0},        {"lkup", 10, 0},     {"lkdw", 11, 0},    {"wide", 12, 0},
    {"narow", 13, 0},    {"fast", 14, 0},      {"slow", 15, 0},     {"forward", 0, 90}, {"backward", 0, 270},
    {"goleft", 0, 135},  {"goright", 0, 45},   {"turnleft", 0, 180}, {"turnrgt", 0, 0},  {"turnlfbc", 0, 225},
    {"turnrgbc", 0, 315}, {"left", 0, 180},    {"right", 0, 0},     {"play", 1, 0},     {"pause", 2, 0},
    {"stop", 3, 0},      {"fwd", 4, 0},        {"back", 5, 0},      {"repet", 6, 0},    {"rec", 7, 0},
};

void Arrow(QPainter& p, QPointF c, double angle, double r) {
    const double a = angle * 3.14159265358979 / 180.0;
    const QPointF d(std::cos(a), -std::sin(a));
    const QPointF n(-d.y(), d.x());
    const QPointF tip = c + d * r, tail = c - d * r;
    p.drawLine(tail, tip - d * (r * 0.3));
    QPolygonF head;
    head << tip << tip - d * (r * 0.7) + n * (r * 0.5) << tip - d * (r * 0.7) - n * (r * 0.5);
    p.drawPolygon(head);
}

// Two curves from corner to corner form the lids. A quadratic curve reaches half the height of its
// control point, so the eye is about 0.45 * r high on each side of c. The pupil takes the
// painter's current brush, so the caller decides whether it is filled.
void Eye(QPainter& p, QPointF c, double r) {
    QPainterPath path;
    path.moveTo(c.x() - r, c.y());
    path.quadTo(c.x(), c.y() - r * 0.9, c.x() + r, c.y());
    path.quadTo(c.x(), c.y() + r * 0.9, c.x() - r, c.y());
    p.drawPath(path);
    p.drawEllipse(c, r * 0.3, r * 0.3);
}

// Draws one sign centred in the box; r is 0.36 of the shorter side, which leaves a margin around
// most shapes. Pen and brush are set here and stay changed on return, so a caller that goes on
// painting has to set its own again.
void DrawGlyph(QPainter& p, const Glyph& g, QRectF box, QColor ink) {
    const QPointF c = box.center();
    const double r = std::min(box.width(), box.height()) * 0.36;
    p.setPen(QPen(ink, 1.6));
    p.setBrush(ink);
    switch (g.kind) {
    case 0: Arrow(p, c, g.angle, r); break;
    case 1: p.drawPolygon(QPolygonF({c + QPointF(-r * 0.6, -r), c + QPointF(r, 0), c + QPointF(-r * 0.6, r)})); break;
    case 2:
        p.drawRect(QRectF(c.x() - r * 0.7, c.y() - r, r * 0.45, 2 * r));
        p.drawRect(QRectF(c.x() + r * 0.25, c.y() - r, r * 0.45, 2 * r));
        break;
    case 3: p.drawRect(QRectF(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6)); break;
    case 4:
    case 5: {
        // The sign mirrors the same two triangles for winding back. With s = 1 the offsets give
        // triangles from -r to 0 and from 0 to r, so they meet at the centre.
        const double s = g.kind == 4 ? 1 : -1;
        for (double off : {-0.55, 0.45})
            p.drawPolygon(QPolygonF({c + QPointF(s * r * (off - 0.45), -r * 0.8), c + QPointF(s * r * (off + 0.55), 0),
                                     c + QPointF(s * r * (off - 0.45), r * 0.8)}));
        break;
    }
    case 6:
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree. The arc starts at 30 degrees and sweeps
        // 300, which leaves a gap of 60 degrees on the right; the arrowhead sits at its upper end.
        p.drawArc(QRectF(c.x() - r, c.y() - r * 0.7, 2 * r, 1.4 * r), 30 * 16, 300 * 16);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({c + QPointF(r * 0.6, -r * 0.9), c + QPointF(r * 1.1, -r * 0.2),
                                 c + QPointF(r * 0.3, -r * 0.3)}));
        break;
    case 7: p.setBrush(QColor(200, 30, 30)); p.setPen(Qt::NoPen); p.drawEllipse(c, r * 0.8, r * 0.8); break;
    case 8:
    case 9:
        // The eye is drawn as an outline only, then the brush is put back so that the arrowhead
        // beside it is filled.
        p.setBrush(Qt::NoBrush);
        Eye(p, c + QPointF(-r * 0.4, 0), r * 0.6);
        p.setBrush(ink);
        Arrow(p, c + QPointF(r * 0.7, 0), g.kind == 8 ? 90 : 270, r * 0.7);
        break;
    case 10:
    case 11:
        p.setBrush(Qt::NoBrush);
        Eye(p, c + QPointF(-r * 0.4, 0), r * 0.6);
        p.setBrush(ink);
        Arrow(p, c + QPointF(r * 0.6, 0), g.kind == 10 ? 45 : 315, r * 0.7);
        break;
    case 12:
    case 13: {
        // Half the width of the V at its open top, as a share of r: the full r for wide, less than
        // half of it for narrow.
        const double w = g.kind == 12 ? 1.0 : 0.45;
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(c.x(), c.y() + r), QPointF(c.x() - r * w, c.y() - r));
        p.drawLine(QPointF(c.x(), c.y() + r), QPointF(c.x() + r * w, c.y() - r));
        break;
    }
    default: {
        // Three small triangles for fast, one large one for slow. The width 2 * r is split into n
        // equal slots with a triangle in each; for n = 3 the slot centres lie at -2r/3, 0 and 2r/3
        // from the middle.
        const int n = g.kind == 14 ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            const double x = c.x() - r + (i + 0.5) * 2 * r / n;
            p.drawPolygon(QPolygonF({QPointF(x - r / n * 0.6, c.y() - r * 0.6), QPointF(x + r / n * 0.8, c.y()),
                                     QPointF(x - r / n * 0.6, c.y() + r * 0.6)}));
        }
        break;
    }
    }
}

// Wires a control of Ui() to an image: picture and enabled state.
void BindImage(const QString& name, WalkPanelImage* image) {
    // The callback finds its label again through c.object(), so the label bound here must be a
    // WalkPanelImage for the cast to hold.
    Ui()[name].bind(image, [](UiControl& c) {
        auto* label = static_cast<WalkPanelImage*>(c.object());
        label->setEnabled(c.shownEnabled());
        // The picture name is copied into the drawing function, because a hidden label runs it
        // only later, when it is shown.
        label->showPicture(c.picture(), [picture = c.picture()](QSize size) { return Wlk_Picture(picture, size); });
    });
}

// Knobs are found by object name below the parent; a name that is not there is passed over.
void KnobAt(const QString& name, QRect at, QWidget* parent) {
    if (auto* knob = parent->findChild<QWidget*>(name)) knob->setGeometry(at);
}

// The pad: a three-by-three grid of arrows (borders at 34 and 63 pixels),
// the cell of `pressed` (a pad picture's name) drawn pressed.
QPixmap PadPicture(const QString& pressed, QSize size) {
    // Same layout as the table in CellAt, which gives the walk kind for each cell. The names are
    // those of kGlyphs, and the empty one in the middle is the cell without a direction.
    static const char* const cells[3][3] = {{"goleft", "forward", "goright"},
                                            {"turnleft", "", "turnrgt"},
                                            {"turnlfbc", "backward", "turnrgbc"}};
    // Cell borders in units of the 94-pixel pad, giving cells of 34, 29 and 31. They are scaled by
    // sx and sy, so the picture fits a label of another size too.
    const double edges[4] = {0, 34, 63, 94};
    const double sx = size.width() / 94.0, sy = size.height() / 94.0;
    QPixmap pix(size);
    pix.fill(QColor(235, 235, 235));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF cell(edges[col] * sx, edges[row] * sy, (edges[col + 1] - edges[col]) * sx,
                              (edges[row + 1] - edges[row]) * sy);
            const QString name = QString::fromLatin1(cells[row][col]);
            // The test for an empty name matters: with nothing pressed, `pressed` is empty as well
            // and would otherwise match the middle cell.
            const bool on = !name.isEmpty() && name == pressed;
            p.setPen(QPen(QColor(150, 150, 150), 1));
            p.setBrush(on ? QColor(70, 90, 140) : QColor(235, 235, 235));
            // The half-pixel inset keeps the one-pixel border inside its own cell.
            p.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            const QColor ink = on ? Qt::white : QColor(20, 20, 20);
            if (name.isEmpty()) {
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                p.drawEllipse(cell.center(), 3, 3);
                continue;
            }
            for (const Glyph& g : kGlyphs)
                if (name == QLatin1String(g.name)) DrawGlyph(p, g, cell.adjusted(4, 4, -4, -4), ink);
            // Turning cells carry a bent tail.
            if (name.startsWith(QLatin1String("turn"))) {
                p.setPen(QPen(ink, 1.6));
                p.setBrush(Qt::NoBrush);
                // An arc of 120 degrees over the top of the cell, from 30 to 150 degrees. The two
                // backward turning cells get it as well, since their names also begin with "turn".
                p.drawArc(cell.adjusted(8, 8, -8, -8), 30 * 16, 120 * 16);
            }
        }
    }
    return pix;
}

}  // namespace

// Cuts folder, extension and state ending from the name, then looks the rest up in kGlyphs:
// "playsel.bmp" becomes "play" drawn pressed. A name without an ending, such as "play.bmp", is
// drawn in the released form. Backslashes are turned into slashes first, because QFileInfo does
// not split at them on every platform.
QPixmap Wlk_Picture(const QString& file, QSize size) {
    QString base = QFileInfo(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName().toLower();
    // A control whose picture was cleared ends here, and its label gets a null pixmap, which shows
    // nothing.
    if (base.isEmpty()) return QPixmap();
    bool pressed = false, disabled = false;
    if (base.endsWith(QLatin1String("sel"))) {
        pressed = true;
        base.chop(3);
    } else if (base.endsWith(QLatin1String("def"))) {
        base.chop(3);
    } else if (base.endsWith(QLatin1String("dsl"))) {
        disabled = true;
        base.chop(3);
    }
    for (const Glyph& g : kGlyphs) {
        if (base != QLatin1String(g.name)) continue;
        QPixmap pix(size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the frame's line is not cut off at the edge of the pixmap.
        const QRectF box(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(pressed ? QColor(70, 90, 140) : QColor(225, 225, 225));
        p.drawRoundedRect(box, 3, 3);
        const QColor ink = disabled ? QColor(160, 160, 160) : pressed ? QColor(255, 255, 255) : QColor(20, 20, 20);
        DrawGlyph(p, g, box, ink);
        return pix;
    }
    // Names that are not in the table go to the platform's pictures. Keeping the aspect ratio can
    // make the result smaller than `size` in one direction; WalkPanelImage centres it.
    return Plt::KnownPicture(file) ? Plt::LoadPicture(file).scaled(size, Qt::KeepAspectRatio) : QPixmap();
}

void WalkPaletteArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(QColor(120, 120, 120), 2));
    // g_wlk gives the limits for a knob's top edge, so the line is drawn one knob height further
    // to reach the knob's lower edge at the bottom of its travel.
    for (int s = 0; s < 4; ++s) {
        const int x = kColumnLeft + s * kColumnStep + kColumnWidth / 2;
        p.drawLine(x, g_wlk.trackTop, x, g_wlk.trackBottom + kKnobHeight);
    }
    // 39 is the middle of the play knob, which refresh() places at 32 with a height of 14. The 8
    // added on the right is that knob's width, as playRightEnd limits its left edge.
    p.drawLine(g_wlk.playLeftEnd, 39, g_wlk.playRightEnd + 8, 39);
}

// The name doubles as the key of the control in Ui() and as the name searched by findChild.
// Without mouse tracking the label gets move events only while a button is held; setTip changes
// that.
WalkPanelImage::WalkPanelImage(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    setMouseTracking(false);
}

void WalkPanelImage::showPicture(const QString& key, std::function<QPixmap(QSize)> draw) {
    // The key has to stand for everything the drawing depends on besides the size, since a second
    // call with the same key is dropped even if its `draw` differs.
    if (shown_ && key == shownKey_ && size() == shownSize_) return;
    shownKey_ = key;
    shownSize_ = size();
    shown_ = true;
    // A newer request replaces one still waiting, so a label that changed several times while
    // hidden draws only its last picture.
    pending_ = std::move(draw);
    if (isVisible()) drawPending();
}

void WalkPanelImage::drawPending() {
    if (!pending_) return;
    // The function is taken out and the member cleared before the call, so each request is drawn
    // once. It uses the size remembered with the request.
    const auto draw = std::move(pending_);
    pending_ = nullptr;
    setPixmap(draw(shownSize_));
}

void WalkPanelImage::showEvent(QShowEvent* event) {
    drawPending();
    QLabel::showEvent(event);
}

// Qt keeps sending moves and the release to the widget that took the press, so `move` can receive
// coordinates outside the label, negative ones included.
void WalkPanelImage::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (down) down(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
}

// Tracking is switched on because a tip has to appear while the pointer moves with no button held.
void WalkPanelImage::setTip(const QString& tip) {
    tip_ = tip;
    setMouseTracking(true);
}

void WalkPanelImage::mouseMoveEvent(QMouseEvent* e) {
    // No tip during a drag; `move`, in turn, is called only during one.
    if (!tip_.isEmpty() && !(e->buttons() & Qt::LeftButton)) ShowToolTip(tip_);
    if (move && (e->buttons() & Qt::LeftButton))
        move(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
}

void WalkPanelImage::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // `up` runs for a left release at any place, `click` only if the pointer is still on the
    // label, so a press can be taken back by dragging away. `up` comes first, which lets it
    // restore the released picture before the command runs.
    if (up) up();
    if (click && rect().contains(e->position().toPoint())) click();
}

WalkPalettePanel* WalkPalettePanel::instance() { return g_panel; }

WalkPalettePanel::WalkPalettePanel(QWidget* parent) : QWidget(parent) {
    g_panel = this;
    setObjectName(QStringLiteral("WalkPalettePanel"));
    // The widgets must exist before refresh(), which uses their pointers without a test.
    build();
    refresh();
}

WalkPalettePanel::~WalkPalettePanel() {
    // The test keeps a panel that was built later registered when an older one is destroyed.
    if (g_panel == this) g_panel = nullptr;
}

WalkPanelImage* WalkPalettePanel::image(const QString& name, QRect at) {
    auto* img = new WalkPanelImage(name, palette_);
    // The geometry is set before binding, because showPicture remembers the label's size at the
    // time of the call and the picture is drawn at that size.
    img->setGeometry(at);
    BindImage(name, img);
    return img;
}

// Creates palette_ first, as the parent of everything visible, and Qt deletes the widgets with
// their parents. The names given here are what Ui(), KnobAt and the tips search for.
void WalkPalettePanel::build() {
    palette_ = new WalkPaletteArea(this);
    palette_->setObjectName(QStringLiteral("WalkPalette"));
    palette_->setFixedSize(kPanelWidth, kPanelHeight);
    setMinimumSize(palette_->size());

    sliderTimer_ = new QTimer(this);
    sliderTimer_->setObjectName(QStringLiteral("SliderTimer"));
    // Each tick moves a knob by one pixel, so a held button covers the 90 pixels of a track in
    // about 4.5 seconds. The timer is only prepared here; Wlk_SliderTimer starts it.
    sliderTimer_->setInterval(50);
    connect(sliderTimer_, &QTimer::timeout, this, [] { Wlk_SliderTimerTick(); });

    const QString dir = g_mai.g_bitmapDir;
    // Two entries for each slider, first the button above the track, then the one below.
    const char* buttons[] = {"high", "low", "lkup", "lkdw", "wide", "narow", "fast", "slow"};
    for (int s = 0; s < 4; ++s) {
        const int x = kColumnLeft + s * kColumnStep;
        for (int k = 0; k < 2; ++k) {
            // Wlk_SliderTimerTick undoes this numbering: b / 2 is the slider, and an even b moves
            // its knob up. Slider 2 with k = 1 gives 5, "narow", which moves knob 2 down.
            const int b = 2 * s + k;
            const QString name = Ctl("WalkPaletteBtn", b);
            WalkPanelImage* img =
                image(name, QRect(x, k == 0 ? kButtonTop : kLowButtonTop, kColumnWidth, kButtonHeight));
            const QString base = QString::fromLatin1(buttons[b]);
            // The first six buttons are put into their released form, while "fast" and "slow" keep
            // a picture that their control already has.
            if (b < 6 || Ui()[name].picture().isEmpty()) Ui()[name].setPicture(dir + base + QStringLiteral("def.bmp"));
            img->down = [b, name, dir, base](float, float) {
                if (!Ui()[name].shownEnabled()) return;
                Ui()[name].setPicture(dir + base + QStringLiteral("sel.bmp"));
                // Has to be set before the timer starts, since the tick reads it to know which
                // knob to move.
                g_wlk.sliderButton = static_cast<int16_t>(b);
                Wlk_SliderTimer(true);
            };
            img->up = [name, dir, base] {
                Wlk_SliderTimer(false);
                Ui()[name].setPicture(dir + base + QStringLiteral("def.bmp"));
            };
        }
        auto* knob = new WalkPanelImage(Ctl("WalkSlider", s), palette_);
        knob->setFrameStyle(QFrame::Panel | QFrame::Raised);
        knob->setAutoFillBackground(true);
        Ui().bindWidget(knob->objectName(), knob);
        knob->down = [s](float, float y) {
            // Stored as s + 1 so that 0 can mean that no knob is being dragged.
            g_wlk.sliderDrag = static_cast<int16_t>(s + 1);
            g_wlk.sliderPressY = y;
        };
        knob->move = [s](float, float y) {
            // y is measured inside the knob, which itself moves, so the difference is added to its
            // present top. A knob at 60 gripped at y = 3 and moved to y = 8 goes to 65; once it is
            // placed there the pointer is at 3 again.
            if (g_wlk.sliderDrag >= 1) Wlk_SetKnob(s, g_wlk.knobTop[s] + static_cast<int32_t>(y - g_wlk.sliderPressY));
        };
        knob->up = [] { g_wlk.sliderDrag = 0; };
    }
    // With the present sizes the knob's top edge runs from 4 + 16 + 1 = 21 to 120 - 8 - 1 = 111.
    // Wlk_KnobValue turns that range of 90 pixels into a percentage.
    g_wlk.trackTop = kButtonTop + kButtonHeight + 1;
    g_wlk.trackBottom = kLowButtonTop - kKnobHeight - 1;

    // The pad and the sidestep buttons show their released form while
    // their picture is cleared.
    const QRect padPlaces[3] = {kPad, QRect(kPad.left(), 104, 44, 28), QRect(kPad.left() + 50, 104, 44, 28)};
    // 0 is the pad, 1 the left and 2 the right sidestep button; Wlk_PadDown and Wlk_PadMove rely
    // on the same numbers.
    for (int i = 0; i < 3; ++i) {
        auto* img = new WalkPanelImage(Ctl("WalkJoyBtn", i), palette_);
        img->setGeometry(padPlaces[i]);
        Ui()[img->objectName()].bind(img, [i](UiControl& c) {
            auto* label = static_cast<WalkPanelImage*>(c.object());
            label->setEnabled(c.shownEnabled());
            const QString base = QFileInfo(c.picture()).completeBaseName().toLower();
            // For the sidestep buttons it counts only whether a picture is set: "left.bmp" on
            // image 1 is drawn as "leftsel", a cleared one as "leftdef". The pad uses the base
            // name itself to find the pressed cell.
            label->showPicture(base, [i, base](QSize size) {
                return i == 0 ? PadPicture(base, size)
                              : Wlk_Picture((i == 1 ? "left" : "right") + QString::fromLatin1(base.isEmpty() ? "def" : "sel"),
                                            size);
            });
        });
        const auto index = static_cast<int16_t>(i);
        img->down = [index](float x, float y) { Wlk_PadDown(index, x, y); };
        img->move = [index](float x, float y) { Wlk_PadMove(index, x, y); };
        img->up = [index] { Wlk_PadUp(index); };
    }

    method_ = new QComboBox(palette_);
    method_->setObjectName(QStringLiteral("MethodCombo"));
    // The order is that of g_wlk.methodIndex; the engine's number for a method is 1 minus the
    // index.
    method_->addItems({U("ｳｫｰｸｽﾙｰ"), U("ﾌﾗｲｽﾙｰ"), U("ﾊﾞｰﾄﾞﾋﾞｭｰ")});
    method_->setGeometry(256, 4, 110, 22);
    Ui().bindWidget(method_->objectName(), method_);
    // `activated` comes only from a choice by the user, so setCurrentIndex in refresh() does not
    // call the handler again.
    connect(method_, qOverload<int>(&QComboBox::activated), this, [](int i) { Wlk_MethodComboClick(i); });

    polling_ = new QCheckBox(U("壁を通り抜けない"), palette_);
    polling_->setObjectName(QStringLiteral("PollingChk"));
    polling_->setGeometry(256, 30, 120, 20);
    Ui().bindWidget(polling_->objectName(), polling_);
    // `clicked` is used rather than `toggled` because setChecked in refresh() would also fire the
    // latter.
    connect(polling_, &QCheckBox::clicked, this, [](bool on) { Wlk_PollingChkClick(on); });

    auto box = [this](const char* name, const char* unit, int unitIndex, int top) {
        auto* edit = new QLineEdit(palette_);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(256, top, 70, 22);
        Ui().bindWidget(edit->objectName(), edit);
        auto* label = new QLabel(QString::fromLatin1(unit), palette_);
        label->setObjectName(Ctl("UnitLabel", unitIndex));
        label->setGeometry(330, top, 40, 22);
        // The label follows its control's caption, so the unit given here lasts until
        // Wlk_PreparePanel writes the engine's unit to labels 1 and 5.
        Ui()[label->objectName()].bind(label, [](UiControl& c) {
            static_cast<QLabel*>(c.object())->setText(c.caption());
        });
        return edit;
    };
    tall_ = box("TallText", "mm", 1, 56);
    thresh_ = box("ThreshText", "mm", 5, 82);
    // The function returns the text to show: the accepted value in the standard format, or the
    // engine's present value for a refused entry. It is written here directly, because after Enter
    // the box still has the focus and refresh() then leaves it alone.
    connect(tall_, &QLineEdit::editingFinished, this, [this] { tall_->setText(Wlk_TallTextEntered(tall_->text())); });
    connect(thresh_, &QLineEdit::editingFinished, this,
            [this] { thresh_->setText(Wlk_ThreshTextEntered(thresh_->text())); });

    auto* names = new QComboBox(palette_);
    names->setObjectName(QStringLiteral("WalkNameCombo"));
    names->setGeometry(kPlayLeft, 4, kNamesWidth, 22);
    Ui().bindWidget(names->objectName(), names);
    connect(names, qOverload<int>(&QComboBox::activated), this, [names](int i) {
        // The path's number is the item's data, not its row. The second argument is true while
        // g_suppressComboClick is -1, the value at which the other handlers also act.
        Ply_ChoosePath(i < 0 ? -1 : names->itemData(i).toInt(), g_cmd.g_suppressComboClick == -1);
    });

    // The chosen walk path in the timeline editor.
    auto* edit = new QPushButton(U("編集..."), palette_);
    edit->setObjectName(QStringLiteral("PathEditCmd"));
    edit->setGeometry(kEditLeft, 4, kEditWidth, 22);
    edit->setToolTip(U("選択中の導線を編集"));
    Ui().bindButton(edit->objectName(), edit);
    connect(edit, &QPushButton::clicked, this, [] { Wlk_EditChosenPath(); });

    // Both lists and the switch below share the index i, so a new order has to be made in all
    // three.
    const char* players[] = {"PlayCmd", "RewCmd", "CueCmd", "StopCmd", "RepeatImage"};
    const char* pictures[] = {"playdef.bmp", "backdef.bmp", "fwddef.bmp", "stopdef.bmp", "repetdef.bmp"};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(players[i]);
        WalkPanelImage* img = image(name, QRect(kPlayLeft + i * kPlayStep, kPlayTop, kPlayWidth, 24));
        if (Ui()[name].picture().isEmpty()) Ui()[name].setPicture(dir + QString::fromLatin1(pictures[i]));
        auto enabled = [name] { return Ui()[name].shownEnabled(); };
        switch (i) {
        case 0:
            img->down = [dir, enabled](float, float) {
                if (!enabled()) return;
                // The pressed form follows the mode at the moment of the press: the pause sign at
                // -1, else the play sign. The command itself waits for the click.
                Ui()[QStringLiteral("PlayCmd")].setPicture(dir +
                                                          (g_wlk.PlayPauseMode == -1 ? "pausesel.bmp" : "playsel.bmp"));
            };
            img->click = [enabled] {
                if (enabled()) Ply_PlayClick();
            };
            break;
        case 1:
        case 2: {
            // These two act on press and release instead of on a click, so they work for as long
            // as they are held.
            const bool forward = i == 2;
            img->down = [forward, enabled](float, float) {
                if (enabled()) Ply_FastDown(forward);
            };
            img->up = [forward, enabled] {
                if (enabled()) Ply_FastUp(forward);
            };
            break;
        }
        case 3:
            img->down = [dir, enabled](float, float) {
                if (enabled()) Ui()[QStringLiteral("StopCmd")].setPicture(dir + QStringLiteral("stopsel.bmp"));
            };
            // Runs before `click`, so the button already looks released when Ply_StopClick starts.
            img->up = [dir] { Ui()[QStringLiteral("StopCmd")].setPicture(dir + QStringLiteral("stopdef.bmp")); };
            img->click = [enabled] {
                if (enabled()) Ply_StopClick();
            };
            break;
        default:
            img->click = [] { Ply_RepeatClick(); };
            break;
        }
    }
    WalkPanelImage* rec = image(QStringLiteral("RecCmd"), QRect(kPlayLeft, kPlayTop + 32, kPlayWidth, 24));
    if (Ui()[QStringLiteral("RecCmd")].picture().isEmpty())
        Ui()[QStringLiteral("RecCmd")].setPicture(dir + QStringLiteral("recdef.bmp"));
    rec->click = [] {
        if (!Ui()[QStringLiteral("RecCmd")].shownEnabled()) return;
        // One button both starts and ends a recording; the flag is read at the click, not when the
        // panel is built.
        if (g_walk.g_walkRecording != 0)
            Ply_StopRegister();
        else
            Ply_RegisterWalkThrough();
    };
    auto* playKnob = new WalkPanelImage(QStringLiteral("WalkPlaySlider"), palette_);
    playKnob->setFrameStyle(QFrame::Panel | QFrame::Raised);
    playKnob->setAutoFillBackground(true);
    Ui().bindWidget(playKnob->objectName(), playKnob);
    // Only x is passed on, as this knob moves along a horizontal track.
    playKnob->down = [](float x, float) { Ply_PlayKnobDown(x); };
    playKnob->move = [](float x, float) { Ply_PlayKnobMove(x); };
    playKnob->up = [] { Ply_PlayKnobUp(); };
    // Limits for the knob's left edge: 380 - 1 = 379 and 380 + 96 + 28 - 1 = 503, which spans the
    // first four player buttons.
    g_wlk.playLeftEnd = kPlayLeft - 1;
    g_wlk.playRightEnd = kPlayLeft + 3 * kPlayStep + kPlayWidth - 1;
    g_wlk.playKnobLeft = g_wlk.playLeftEnd;

    // Tips of the player's buttons.
    const std::pair<const char*, const char*> tips[] = {{"PlayCmd", "再生/一時停止"}, {"StopCmd", "停止"},
                                                        {"CueCmd", "早送り"},        {"RewCmd", "巻き戻し"},
                                                        {"RepeatImage", "リピート"}, {"RecCmd", "ｳｫｰｸｽﾙｰの記録"}};
    for (const auto& [name, tip] : tips)
        if (auto* w = palette_->findChild<WalkPanelImage*>(QString::fromLatin1(name))) w->setTip(U(tip));
    // The panel's background hides the tip.
    palette_->setMouseTracking(true);
    // The filter depends on the mouse tracking set above; without it the background would report
    // moves only while a button is held.
    palette_->installEventFilter(this);
}

bool WalkPalettePanel::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed, not consumed, so the palette still handles it as usual.
    if (watched == palette_ && event->type() == QEvent::MouseMove) ToolTipForm::instance().setShowFlag(0);
    return QWidget::eventFilter(watched, event);
}

void WalkPalettePanel::refresh() {
    // Each knob is 4 pixels wider than its buttons and is shifted 2 to the left, which keeps it
    // centred on the track.
    for (int s = 0; s < 4; ++s)
        KnobAt(Ctl("WalkSlider", s), QRect(kColumnLeft + s * kColumnStep - 2, g_wlk.knobTop[s], kColumnWidth + 4, kKnobHeight),
               palette_);
    KnobAt(QStringLiteral("WalkPlaySlider"), QRect(g_wlk.playKnobLeft, 32, 8, 14), palette_);
    if (method_->currentIndex() != g_wlk.methodIndex) method_->setCurrentIndex(g_wlk.methodIndex);
    polling_->setChecked(Ui()[QStringLiteral("PollingChk")].checked());
    const QString tall = Ui()[QStringLiteral("TallText")].caption();
    // A box with the focus is left alone, so that a refresh caused by a knob or the timer does not
    // overwrite what is being typed.
    if (!tall_->hasFocus() && tall_->text() != tall) tall_->setText(tall);
    const QString thresh = Ui()[QStringLiteral("ThreshText")].caption();
    if (!thresh_->hasFocus() && thresh_->text() != thresh) thresh_->setText(thresh);
}

void Wlk_RefreshPanel() {
    if (g_panel) g_panel->refresh();
}

// Null while no panel exists; Wlk_SliderTimer tests for that.
QTimer* Wlk_SliderTimerObject() { return g_panel ? g_panel->sliderTimer() : nullptr; }

void Wlk_ShowPanel(bool on) {
    if (!g_panel) return;
    // In a dock the dock itself is switched, as hiding just the panel would leave an empty frame.
    if (auto* dock = qobject_cast<QDockWidget*>(g_panel->parentWidget()))
        dock->setVisible(on);
    else
        g_panel->setVisible(on);
    g_panel->refresh();
}
