// Creation defaults and the allocation base: read from and written to the
// "Environment" key of the settings store; the values live in g_crt.
#ifndef DOMORA2_CORE_CRT_DEFAULTS_H
#define DOMORA2_CORE_CRT_DEFAULTS_H

class QWidget;

void Crt_InitDefaults();
void Crt_LoadAllocateBase();
void Crt_LoadCreateDefaults();
void Crt_SaveCreateDefaults();
void Crt_SaveAllocateBase();
// The one remembered screen position of the shape dialogs.
void Crt_SaveFormPos(const QWidget* form);
void Crt_RestoreFormPos(QWidget* form);
// Metres per unit of the engine's current length unit, exact to double
// precision (a single-precision 0.001 would make 1 m come out as 999.99994
// mm).
double Crt_MetresPerUnit();

#endif
