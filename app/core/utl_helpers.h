// Shared helpers of the main program: angles from sines, cosines and
// slopes, distances, a power-of-two test, short paths for labels, the
// program's command line and the top-most switch of floating dialogs.
#ifndef DOMORA2_CORE_UTL_HELPERS_H
#define DOMORA2_CORE_UTL_HELPERS_H

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

// The program's own value of pi and its half (not the full-precision ones).
constexpr double kUtlPi = 3.14159265358979;
constexpr double kUtlHalfPi = 1.570796326794895;

struct UtlPoint {
    float x, y, z;
};

float Utl_Distance(const UtlPoint& a, const UtlPoint& b);

// For 0 < a < 1 the principal arccosine; for -1 < a < 0 the principal value
// minus pi (a negative angle), as the cross-section editor expects. Values
// beyond +-1 are taken as +-1.
double Utl_ArcCos(float a);
// The principal arcsine, clamped to +-pi/2 at and beyond +-1.
double Utl_ArcSin(float a);
// The angle of the direction (x, y), between -pi/2 and 3pi/2; -pi/2 for
// (0, 0).
double Utl_Atan2(float y, float x);
double Utl_ArcCosDeg(float a);
double Utl_ArcSinDeg(float a);
double Utl_Atan2Deg(float y, float x);

bool Utl_IsPowerOfTwo(int32_t n);

// A path of `maximum` characters or more is shown as its head, "..." and
// its tail from the first folder separator ('\' or '/') at or after
// position length - maximum + 6. The head is the drive ("C:\") or, for a
// path from the root, "/".
void Utl_ShortPath(const QString& path, int32_t maximum, QString& display);

// Takes the switch ("/w" or "/v", either case) and the file name from the
// program's arguments as the system hands them over: a switch is an
// argument that is exactly one of them, and the first other argument is
// the file name, whole, whatever it holds (blanks, a folder "/v " or
// "/home/vera"). Both empty when not given.
void Utl_ParseArguments(const QStringList& arguments, QString& switchText, QString& fileName);

// Stacking of a floating dialog in front of the program's other windows
// (Plt::KeepInFront: above the main window, beneath the program's modal
// dialogs and boxes); the window keeps its place and size.
constexpr int32_t HWND_TOPMOST = -1;
constexpr int32_t HWND_NOTOPMOST = -2;
void Utl_SetTopMost(QWidget* window, int32_t insertAfter);

#endif
