// "導線・動作設定", the timeline editor: a modeless window over one time axis
// with two pages, the walk-path page (camera keys of a walk path and the
// path actions that start part actions on the way) and the action page
// (the keys of one part's action, its play type, loop count and sounds).
// Every edit reaches the engine at once; Cancel undoes a walk path through
// the engine's path snapshot and an action through the keys read at open.
#ifndef DOMORA2_WALK_SCHEDULE_FORM_H
#define DOMORA2_WALK_SCHEDULE_FORM_H

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QPainter;
class QTimer;
class SchPage;
class SchPathCombo;
class SchTrack;

// One key of a part action: seconds from the action's start and the pose
// relative to the part's base offset (position in the base rotation frame,
// rotation added, size as ratios).
struct SchActionKey {
    float time = 0;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float size[3] = {1, 1, 1};
    bool operator==(const SchActionKey&) const = default;
};

// One start of a part's action on the walk path.
struct SchPathAction {
    float start = 0;      // seconds; -1 a placeholder that only lists its part
    int32_t rowY = 0;     // absolute pixel y of its grid row
    int32_t parts = -1;
    int32_t entry = -1;   // column in the lead, -1 while not in the engine
};

class ScheduleForm : public QWidget {
    Q_OBJECT
public:
    enum Track { KeyTrack = 0, Grid = 1, ActionTrack = 2 };

    // The open editor, null while closed; Open makes it when there is none.
    static ScheduleForm* instance();
    static ScheduleForm* Open(QWidget* owner);

    // Opening members.
    void ActionSet();           // the action of g_currentParts
    void createNewPath();       // a new walk path of two keys from the current view
    void editPath();            // the first walk path
    void editPathBy(int32_t n); // the walk path of engine row n + 2

    // Public steps called by the main window and the view dialog.
    void SetViewParamater();
    void drawPath(int area);
    void setActionParameter();

    // Frame rate and cells.
    int fps() const { return fps_; }
    int cellWidth() const { return cw_; }
    int cellHeight() const { return ch_; }
    int cellOf(double seconds) const;
    void setFrameRate(int index);  // FPSMenu(index)
    // The time ruler above the track of `page` (0 walk path, 1 action): the
    // second labels, each with its x from the track's left edge.
    struct RulerLabel {
        int x = 0;
        int second = 0;
    };
    std::vector<RulerLabel> rulerLabels(int page) const;
    // The page itself, on which the ruler is drawn.
    QWidget* pagePicture(int page) const;
    // Offers to delete keys that share a frame cell (action page) or last
    // less than one frame (walk path).
    void checkOverlappedKeys();

    int page() const { return page_; }
    void switchPage(int page);  // as a click on the tab of that page

    // Walk-path page.
    int32_t lead() const { return lead_; }
    bool onWalkPaths() const { return openedOnPath_; }
    QComboBox* walkNameCombo() const { return walkNameCombo_; }
    void walkPathChosen();                      // WalkNameCombo click
    // WalkNameCombo activated on the list item `index`: a path chosen from
    // the list (or with the arrow keys or the wheel) other than the one
    // being edited is switched to; anything else leaves the path and its
    // name as they are.
    void walkPathClicked(int index);
    const std::vector<double>& keyStarts();     // rebuilt from the engine
    const std::vector<SchPathAction>& pathActions() const { return pathActions_; }
    const std::vector<int32_t>& partRows() const { return partRows_; }
    // A click on a cell of a track, plain or with Shift held (which selects
    // the range from the cursor to the cell); row counts grid rows from the
    // first visible one.
    void trackPress(int track, int cell, int row = 0, bool shift = false);
    // A drag of the mark (or the range) under the cursor to `cell`, then the
    // mouse up.
    void trackDrag(int cell, bool shift);
    void trackRelease(bool shift);
    // A click on a row of the label column (rows from the first visible one).
    void labelPress(int row);
    int currentIndex() const { return currentIndex_; }
    int cursorX() const { return page_ == 1 ? actionCursorX_ : walkCursorX_; }
    // The selected range of the current page in cells, first and last
    // (-1 none), and the keys or path-action entries in it.
    int rangeFirstCell() const;
    int rangeLastCell() const;
    const std::vector<int>& selection() const { return selected_; }
    int labelRow() const { return labelRow_ < 0 ? -1 : labelRow_ / ch_; }
    QScrollBar* actionHScroll() const { return actionHScroll_; }
    QScrollBar* routeHScroll() const { return routeHScroll_; }
    QWidget* actionTrack() const;
    int previewCursorX() const { return previewX_; }

    // Action page.
    int32_t part() const { return part_; }
    int32_t model() const { return model_; }
    const std::vector<SchActionKey>& actionKeys() const { return keys_; }
    int playType() const { return type_; }
    int loopCount() const { return loop_; }
    QLineEdit* locateText(int i) const { return locate_[i]; }
    QLineEdit* rotateText(int i) const { return rotate_[i]; }
    QLineEdit* sizeText(int i) const { return size_[i]; }
    QComboBox* actionTypeCombo() const { return typeCombo_; }
    QComboBox* loopCombo() const { return loopCombo_; }
    QLineEdit* loopNumText() const { return loopNum_; }
    void commitKeyFields();

    // Edit menu and options.
    void addCommand();
    void deleteCommand();
    void copyCommand();
    void cutCommand();
    void pasteCommand();
    void shiftCommand();  // the next click in a track gives the target
    bool shiftPending() const { return shiftPending_; }
    QStatusBar* statusBar() const { return status_; }
    void deleteAllCommand();
    void viewEditCommand();
    void soundSetCommand();
    QAction* menuAction(const QString& name, int index = -1) const;

    // Preview.
    bool previewing() const { return playing_; }
    void previewClicked();
    void previewStep();

    void ok();
    void cancel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SchTrack;
    friend class SchPage;
    explicit ScheduleForm(QWidget* owner);
    void buildControls();
    void load();
    void setMenus(bool add, bool edit, bool copy, bool cut);
    void openOnWalkPaths();
    void fillWalkNames();
    void singleTab(bool walkPage);
    // The path list shows the path being edited (no entry for a new path)
    // under the name `name`.
    void showEditedPath(const QString& name);
    // Switches to the path the list shows chosen, asking first whether to
    // keep the changes of the path being edited, which the field showed
    // under `shownName` before the choice.
    void switchPath(const QString& shownName);

    // Selection and the edit commands' parts.
    void walkPress(int track, int d, int rowY, bool shift);
    void actionPress(int d, bool shift);
    void clearRange();
    int* currentRange();
    void collectRange();
    void rangeDragTo(int cell, bool shift);
    void rangeRelease(bool shift);
    void completeShift(int d);
    void updatePasteMenu();
    int32_t rowPart(int rowY) const;  // the part of a grid row (relative y), -1 none
    void copySelection();
    bool deleteSelection();
    void pasteEntries(int32_t rowPartIndex, double base, bool rowOwnsEntries);
    void deletePartPathActions(int32_t parts);
    void removePartRow(int row);
    int appendPartRow(int32_t parts, bool takeAction);
    void addActionTab();
    int32_t pickPart();

    // Walk path.
    void loadPathActions();
    void storePathAction(SchPathAction& entry);
    void sortPartPathActions(int32_t parts);
    int rowOfPart(int32_t parts) const;
    int walkHit(int track, int x, int rowY) const;
    void setViewAtCursor();
    void writeKeyTime(int32_t key, double time);

    // Action.
    void loadAction();
    void readBaseOffset();
    void resetActionKeys();
    void storeAction();
    void selectKey(int i);
    void showKey(bool enabled);
    int actionHit(int x, bool* hit) const;
    void showPartAt(double t);
    void toAbsolutePose(const SchActionKey& key, float* position, float* rotation, float* size) const;
    void showRelativePose();
    void typeClicked();
    void loopClicked();

    // Preview.
    void stopPreview();
    void stopActionPreview();
    void setActionScroll(int scroll);
    void finishActionPreview(double t);
    double now() const;

    void finishClose();
    // What this opening found in the engine, to tell when it closes whether
    // edits stay in the scene. A walk path: its keys with their names and
    // times, and its path actions (start, parts). A part's action: whether
    // the part had a model and an action, and the action's keys and
    // settings.
    struct PathState {
        std::vector<float> keys;     // per key: eye, direction, field of view, roll, distance
        std::vector<double> times;   // per key
        std::vector<QString> names;  // per key
        std::vector<std::pair<float, int32_t>> actions;  // sorted
        bool operator==(const PathState&) const = default;
    };
    struct ActionState {
        int32_t part = -1;
        bool model = false, action = false;
        std::vector<SchActionKey> keys;
        int type = 0, loop = 0, sound = 0;
        bool operator==(const ActionState&) const = default;
    };
    static PathState readPathState(int32_t lead);
    static ActionState readActionState(int32_t part);
    void rememberAction(int32_t part);  // the first time this opening takes the part up
    std::vector<ActionState> actionsNow() const;
    bool pathEdited() const;     // the current walk path differs from its load, or is new
    bool actionsEdited() const;  // an action taken up differs from its first reading
    bool savedMeanwhile() const; // the document was written to its file during this opening
    bool nameLeadFromCombo();    // key 0 named by the combo text; whether the name changed
    void keepCloseBoxEdits();
    void repaintTracks();
    void drawRuler(QPainter& painter, int page) const;
    // After a frame-rate change: the cursor's new cell in the middle of the
    // track, the scroll range over the data, the menus of what lies under
    // the cursor.
    void centreCursor(int oldFps);
    void raiseScrollMaximum();
    void hitTestCursor();

    QMenuBar* menuBar_ = nullptr;
    QTabBar* tab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    SchPage* pagePictures_[2] = {};
    SchTrack* routeTrack_ = nullptr;
    SchTrack* gridTrack_ = nullptr;
    SchTrack* actionTrack_ = nullptr;
    QLabel* labelPicture_ = nullptr;
    QComboBox* walkNameCombo_ = nullptr;
    SchPathCombo* pathCombo_ = nullptr;  // the same list
    QScrollBar* routeHScroll_ = nullptr;
    QScrollBar* routeVScroll_ = nullptr;
    QScrollBar* actionHScroll_ = nullptr;
    QLabel* partsNameText_ = nullptr;
    QLineEdit* locate_[3] = {};
    QLineEdit* rotate_[3] = {};
    QLineEdit* size_[3] = {};
    QComboBox* typeCombo_ = nullptr;
    QComboBox* loopCombo_ = nullptr;
    QLineEdit* loopNum_ = nullptr;
    QLabel* loopLabel_ = nullptr;
    QPushButton* okCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    QPushButton* previewCmd_ = nullptr;
    QTimer* playTimer_ = nullptr;
    QStatusBar* status_ = nullptr;

    int fps_ = 4;
    int cw_ = 8, ch_ = 14;
    int page_ = 0;
    int openKind_ = 0;
    bool guard_ = false;
    bool changed_ = false;
    bool newPath_ = false;
    // The walk path createNewPath made in this opening while it is in the
    // scene (kept by a switch to another path, say), else -1: Cancel
    // removes it.
    int32_t createdLead_ = -1;
    bool routeDisplay_ = false;
    bool openedOnPath_ = false;
    bool closing_ = false;
    bool commandClose_ = false;  // closed by OK or Cancel, not by the close box
    uint32_t savesAtOpen_ = 0;
    PathState pathAtLoad_;
    std::vector<ActionState> actionsAtOpen_;

    // Walk path.
    int32_t lead_ = -1;
    std::vector<double> keyStarts_;
    std::vector<SchPathAction> pathActions_, pathSnapshot_;
    std::vector<int32_t> partRows_;
    int walkCursorX_ = -10;
    int cursorPicture_ = -1;
    int cursorRowY_ = 0;
    int labelRow_ = -10;
    int currentIndex_ = -1;
    bool dragArmed_ = false;
    bool shiftUsed_ = false;
    int walkRange_[2] = {-1, -1};  // absolute x of the first and last cell
    std::vector<int> selected_;    // keys or pathActions_ positions in the range
    bool rangeDrag_ = false;
    bool shiftPending_ = false;

    // Action.
    int32_t part_ = -1;
    int32_t model_ = -1;
    int created_ = 0;
    float baseP_[3] = {0, 0, 0}, baseR_[3] = {0, 0, 0}, baseS_[3] = {1, 1, 1};
    std::vector<SchActionKey> keys_, engineKeys_;
    int type_ = 3, loop_ = 1, sound_ = 0;
    int engineType_ = 3, engineLoop_ = 1, engineSound_ = 0;
    int actionCursorX_ = -10;
    int actionRange_[2] = {-1, -1};
    int currentKey_ = 0;

    // Clipboards: count -1 empty, 0 one item without time, n a range of n
    // items with their time offsets (path actions: absolute starts when a
    // part row was copied).
    struct ViewClip {
        float values[9] = {};  // eye, direction, field of view, roll, distance
        double offset = 0;
    };
    struct PathClip {
        int32_t parts = -1;
        double time = 0;
    };
    int actionClipCount_ = -1;
    std::vector<SchActionKey> actionClip_;  // time: the offset
    int viewClipCount_ = -1;
    std::vector<ViewClip> viewClip_;
    int pathClipCount_ = -1;
    std::vector<PathClip> pathClip_;

    // Preview.
    bool playing_ = false;
    int previewPage_ = 0;
    double startClock_ = 0;
    int previewX_ = -10;
};

// Fills the main window's slots of the timeline editor and registers its
// commands ("Path", "ModelAction", "NewPath"); Uninstall takes them out and
// closes an open editor.
void Sch_Install(QWidget* owner);
void Sch_Uninstall();

#endif
