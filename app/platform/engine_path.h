// File and folder names for the engine. The engine speaks CP932, where a
// backslash separates folders; the folders and files of this system are
// named in UTF-8 ("/home/zoë", "café.vxs", a folder named with an emoji).
// A path the engine cannot take as it is goes over as an alias: a symbolic
// link in a private folder of this run that leads to the path up to its
// last character the engine cannot take, followed by the rest of the path as
// it is, so that names relative to it (a scene's textures beside it) still
// resolve. The user's own files and folders are never touched.
#ifndef DOMORA2_PLATFORM_ENGINE_PATH_H
#define DOMORA2_PLATFORM_ENGINE_PATH_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace vxb {

// The first character of `text` that a name kept in CP932 cannot hold (a
// character CP932 lacks, or a backslash, which separates folders there);
// empty when there is none. A character outside the basic plane is
// returned whole.
QString UnfitCharacter(const QString& text);

// The private folders of the aliases of runs: "domora2-names-<process
// id>-XXXXXX" in EngineTempFolder() (see platform/run_folder.h).
inline constexpr char kAliasFolderPrefix[] = "domora2-names-";

// `text` as a name the engine keeps: a character CP932 cannot hold gives
// the characters of its decomposition that it can (an accent goes, "é"
// gives "e"), else '_'. The text itself when it fits.
QString FittingText(const QString& text);

// The bytes that name `path` on this system. Names are decoded from UTF-8,
// and bytes that are not UTF-8 (a name given in Latin-1) come in as U+FFFD,
// which names nothing: such a component stands for the one entry of its
// folder that reads as it does. `matches` (when given) tells how many
// entries did for the last such component: nothing is returned for none
// or several.
std::optional<QByteArray> LocalName(const QString& path, int* matches = nullptr);

// The folder for the program's temporary files, by the engine's rule
// (Vxi_GetTemporaryFolder), which the engine's own follow: $TMPDIR, else
// /tmp, else /var/tmp, the first that is a folder whose name the engine can
// take, that this user may write in and whose disk has room; empty when
// none is, with the system's reason why the first is not in `error`.
QString EngineTempFolder(int* error = nullptr);

// A path of this system as a name the engine takes. ok() is false only when
// the path needs an alias and none can be made; c_str() is then empty.
class EnginePath {
public:
    explicit EnginePath(const QString& path);
    bool ok() const { return ok_; }
    const char* c_str() const { return bytes_.constData(); }
    const QByteArray& bytes() const { return bytes_; }
    // True when the name goes through an alias.
    bool aliased() const { return aliased_; }

private:
    QByteArray bytes_;
    bool ok_ = false;
    bool aliased_ = false;
};

// The path of this system a name from the engine stands for: decoded from
// CP932, with an alias at its head replaced by the path it leads to.
QString PathFromEngine(const QByteArray& name);
// A text of the engine (a message) with every alias in it replaced by the
// path it leads to.
QString RealPathsIn(const QString& text);
// True when `path` lies in the folder of the aliases (a name the engine
// resolved through one).
bool IsAliasName(const QString& path);

// Makes the folder of the aliases again, with every alias in it, when it
// was removed from under the run (a cleaner of the temporary folder).
void RestoreAliases();

// Removes the aliases and their folder (at the end of the run). Aliases
// last until then: the engine keeps names it was given (search paths, the
// files of a scene) and resolves names through them.
void RemoveAliases();

}  // namespace vxb

#endif
