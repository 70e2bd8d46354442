/*
 * Holds one shared state; either init call discards the other run's history.
 */
#include "resample/legacy.h"

ConverterState gConverter = {{}, 0, 0};

void HLINTERPINIT() { ResetConverter(gConverter); }

void HLDECIMINIT() { ResetConverter(gConverter); }

uint16_t HLINTERPCHECK() { return LineCheck(gConverter); }
