// Modelling plug-ins: outside programs registered under the settings key
// "PLUGIN" that build a shape. Mdl_PluginForm "プラグイン選択" lists them for
// the new-shape command (PluginSelect, the main window's pluginSelect
// slot); PluginShowPanel runs the plug-in of the current plug-in shape
// again on the parameter file the shape keeps (re-edit).
#ifndef DOMORA2_SHAPES_MDL_PLUGIN_FORM_H
#define DOMORA2_SHAPES_MDL_PLUGIN_FORM_H

#include <QDialog>
#include <QString>
#include <QVector>

#include <cstdint>

class QListWidget;

struct MdlPluginEntry {
    QString key;  // the plug-in's sub-key
    int32_t id = 0;
    QString name;
    QString exePath;
    QString iconPath;
};

// The plug-in table, read once per run.
struct MdlPluginState {
    QVector<MdlPluginEntry> g_pluginTable;
    int32_t g_pluginCount = 0;
    bool g_pluginInfoLoaded = false;
};
extern MdlPluginState g_plg;

// The exchange file names in the work folder.
inline constexpr char kPluginScript[] = "~QVPLG.QVS";
inline constexpr char kPluginParams[] = "~QVPLG.QVP";
inline constexpr char kPluginOther[] = "~QVPLG.QVO";

class Mdl_PluginForm : public QDialog {
    Q_OBJECT
public:
    explicit Mdl_PluginForm(QWidget* parent);

    // Reads the table; true when it holds at least one plug-in.
    static bool Mdl_LoadPluginInfo();
    void Mdl_SetPluginList();
    // The entry of plug-in `pid`: name and exeName take its values; false
    // when it is not registered.
    static bool Mdl_CheckPluginExist(int32_t pid, QString& name, QString& exeName);
    // The modal list: 1 after OK, 0 after Cancel; the outputs are the
    // selected entry's (the first when none is selected) either way.
    static int PluginSelect(QWidget* parent, QString& exeName, QString& scriptName, int32_t& pid, QString& pname,
                            QString& cmdline);
    // The re-edit of the current shape (g_currentModel, g_currentShape).
    static void PluginShowPanel(QWidget* parent);

    int result() const { return result_; }

private:
    static void runAgain(QWidget* parent);
    QListWidget* list_ = nullptr;
    int result_ = 0;
};

// The command line of a run: the program and the three exchange files.
QString Mdl_PluginCommandLine(const QString& exePath);

// Fills g_crtHooks.pluginSelect and the re-edit of plug-in shapes (shape
// type 11 through g_crtHooks.showShapeDialog).
void Mdl_InstallPlugins(QWidget* owner);
void Mdl_RemovePlugins();

#endif
