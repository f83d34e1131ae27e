/*
 * Computes distances and angles, shortens paths and sorts arguments, with no state kept between
 * calls. The angle functions rest on std::atan alone, so the inputs that would divide by zero are
 * answered before it is reached; the degree forms only scale the radian results. The text helpers
 * answer through their reference parameters.
 */
#include "core/utl_helpers.h"

#include <QWidget>

#include <cmath>

#include "platform/window_stacking.h"

float Utl_Distance(const UtlPoint& a, const UtlPoint& b) {
    // Widened before subtracting, so squares of large coordinates do not overflow a float.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

double Utl_ArcCos(float a) {
    if (a == 0.0f) return kUtlHalfPi;
    if (a >= 1.0f) return 0.0;
    if (a <= -1.0f) return kUtlPi;
    const double d = a;
    // For a = -0.5 this is atan(-1.732), about -1.047 (-60 degrees), not 120.
    return std::atan(std::sqrt(1.0 - d * d) / d);
}

double Utl_ArcSin(float a) {
    if (a == 0.0f) return 0.0;
    if (a >= 1.0f) return kUtlHalfPi;
    if (a <= -1.0f) return -kUtlHalfPi;
    const double d = a;
    return std::atan(d / std::sqrt(1.0 - d * d));
}

double Utl_Atan2(float y, float x) {
    if (x == 0.0f) return y > 0.0f ? kUtlHalfPi : -kUtlHalfPi;
    const double angle = std::atan(static_cast<double>(y) / x);
    // (x, y) = (-1, 1) gives atan(-1) + pi = 3pi/4.
    return x < 0.0f ? angle + kUtlPi : angle;
}

double Utl_ArcCosDeg(float a) { return Utl_ArcCos(a) * 180.0 / kUtlPi; }
double Utl_ArcSinDeg(float a) { return Utl_ArcSin(a) * 180.0 / kUtlPi; }
double Utl_Atan2Deg(float y, float x) { return Utl_Atan2(y, x) * 180.0 / kUtlPi; }

bool Utl_IsPowerOfTwo(int32_t n) {
    for (int32_t k = 1; k <= n; k *= 2) {
        if (k == n) return true;
        // Leaves before the next doubling would overflow int32_t; zero and negative n never enter
        // the loop.
        if (k == (1 << 30)) break;
    }
    return false;
}

void Utl_ShortPath(const QString& path, int32_t maximum, QString& display) {
    const qsizetype length = path.size();
    if (length < maximum) {
        display = path;
        return;
    }
    const bool fromRoot = path.startsWith(u'/');
    const QString head = fromRoot ? QStringLiteral("/") : path.left(3);
    // Search from (length - maximum + 6), counted from 1, up to the last
    // character; without a separator the tail is the last character.
    qsizetype at = std::clamp<qsizetype>(length - maximum + 5, 0, length - 1);
    while (at < length - 1 && path[at] != u'\\' && path[at] != u'/') ++at;
    // "/data/scenes/house.txt" (22 characters) with maximum 20 searches from index 7, stops at 12
    // and gives "/.../house.txt".
    display = head + QStringLiteral("...") + path.mid(at);
}

void Utl_ParseArguments(const QStringList& arguments, QString& switchText, QString& fileName) {
    switchText.clear();
    fileName.clear();
    for (const QString& argument : arguments) {
        const bool isSwitch = argument.compare(QLatin1String("/w"), Qt::CaseInsensitive) == 0 ||
                              argument.compare(QLatin1String("/v"), Qt::CaseInsensitive) == 0;
        // A second switch matches neither branch, so it is dropped and not taken for the file
        // name.
        if (isSwitch && switchText.isEmpty())
            switchText = argument;
        else if (!isSwitch && fileName.isEmpty())
            fileName = argument;
    }
}

void Utl_SetTopMost(QWidget* window, int32_t insertAfter) {
    Plt::KeepInFront(window, insertAfter == HWND_TOPMOST);
}
