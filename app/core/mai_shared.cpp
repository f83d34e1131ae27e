#include "core/mai_shared.h"

#include <QCursor>
#include <QGuiApplication>

#include "core/app_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/crt_defaults.h"
#include "core/mai_file_support.h"
#include "core/mai_shell.h"
#include "core/mai_untaken_files.h"
#include "core/set_store.h"
#include "core/utl_readable_file.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

MaiHooks g_maiHooks;
FilHooks g_filHooks;
FilGlobals g_fil;
MaiDialogHooks g_maiDialogHooks;

namespace {

// Millimetres per unit of the engine's current unit.
double MillimetresPerUnit() {
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    switch (unit) {
    case 1: return 10.0;
    case 2: return 1000.0;
    case 3: return 25.4;
    default: return 1.0;
    }
}

QString GeneralNumber(double value) { return QString::number(value, 'g', 7); }

}  // namespace

void Mai_CheckHouseParameter() {
    float thickness = -1, height = -1, floor = -1;
    Vxi_GetHouseInfo(&thickness, &height, &floor);
    if (thickness >= 0) g_crt.g_wallDefaultThickness = thickness;
    if (height >= 0) g_crt.g_wallDefaultHeight = height;
    if (floor >= 0) g_crt.g_floorDefaultHeight = floor;

    const double toMetres = MillimetresPerUnit() / 1000.0;
    setstore::Key env("Environment");
    env.setText("WallDefaultThickness", GeneralNumber(g_crt.g_wallDefaultThickness * toMetres));
    env.setText("WallDefaultHeight", GeneralNumber(g_crt.g_wallDefaultHeight * toMetres));
    env.setText("FloorDefaultHeight", GeneralNumber(g_crt.g_floorDefaultHeight * toMetres));

    float interval = 0;
    Vxi_GetGridInterval(&interval);
    if (interval <= 0) {
        const float stored = static_cast<float>(Mai_LeadingNumber(env.text("GridInterval")));
        Vxi_SetGridInterval(&stored);
    } else {
        env.setText("GridInterval", GeneralNumber(interval));
    }
}

void Mai_QueryUnloadedTexture() {
    g_mai.arrangingAreas = 1;
    {
        // The pictures that were there but could not be read are named
        // first, the normal pointer over their box.
        const bool busy = QGuiApplication::overrideCursor() != nullptr;
        if (busy) QGuiApplication::restoreOverrideCursor();
        Utl_ShowUnreadImages(Mai_Window());
        if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    vxb::EngineString name;
    for (int32_t texture = Vxi_GetUnloadedImageTop(name.out()); texture >= 0;
         texture = Vxi_GetUnloadedImageNext(name.out())) {
        if (!g_filHooks.queryUnloadedTexture) continue;
        // A picture its file carries, still in it: the box above named it,
        // and a save takes it out of the file.
        if (Mai_IsUntakenPicture(vxb::PathFromEngine(name.bytes()))) continue;
        // The normal pointer while the user is asked.
        const bool busy = QGuiApplication::overrideCursor() != nullptr;
        if (busy) QGuiApplication::restoreOverrideCursor();
        g_filHooks.queryUnloadedTexture(texture, vxb::PathFromEngine(name.bytes()));
        if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    Vxi_ClearUnloadedTexture(0);
    g_mai.arrangingAreas = 0;
}

void Mai_RefreshDialogCommands() {
    if (g_maiDialogHooks.showEnvironmentDialog) {
        Ui().commands().setHandler(QStringLiteral("EnvMenu"), [](int) {
            Utl_ShowCommandHelp(QStringLiteral("GeneralProperty"));
            if (g_maiDialogHooks.showEnvironmentDialog) g_maiDialogHooks.showEnvironmentDialog();
        });
    } else {
        Ui().commands().setHandler(QStringLiteral("EnvMenu"), nullptr);
    }
}

bool Mai_UnitNumberFormat(int32_t unit, QString& format, float& step) {
    switch (unit) {
    case 0: format = QStringLiteral("####0.0"); step = 0.1f; return true;
    case 1: format = QStringLiteral("####0.00"); step = 0.01f; return true;
    case 2: format = QStringLiteral("####0.0000"); step = 0.0001f; return true;
    case 3: format = QStringLiteral("####0.00"); step = 0.01f; return true;
    default: return false;
    }
}

double Mai_LeadingNumber(const QString& text) {
    // The number at the start: blanks, a sign, digits with a point (or a
    // point and digits), and an exponent of E or D when digits follow it.
    // Read by hand: the start-up reads many stored numbers, and a pattern
    // matcher makes per-thread state at its first use.
    const qsizetype n = text.size();
    const auto digit = [&](qsizetype i) { return i < n && text[i] >= u'0' && text[i] <= u'9'; };
    const auto digitsFrom = [&](qsizetype i) {
        while (digit(i)) ++i;
        return i;
    };
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (digit(i)) {
        i = digitsFrom(i);
        if (i < n && text[i] == u'.') i = digitsFrom(i + 1);
    } else if (i < n && text[i] == u'.' && digit(i + 1)) {
        i = digitsFrom(i + 1);
    } else {
        return 0.0;
    }
    if (i < n && QStringView(u"EeDd").contains(text[i])) {
        qsizetype e = i + 1;
        if (e < n && (text[e] == u'+' || text[e] == u'-')) ++e;
        if (digit(e)) i = digitsFrom(e);
    }
    QString t = text.mid(start, i - start);
    t.replace(u'D', u'E').replace(u'd', u'e');
    return t.toDouble();
}
