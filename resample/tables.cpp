#include "resample/tables.h"

// The generated sinc tables of this variant: INTERPTAB2, INTERPTAB3,
// INTERPTAB49 and DECIMTAB.
#include "filter_tables.inc"

const int16_t DECIMTABHALF[kSymmetricTaps / 2] = {-1002, -963,  1143,  1126,  -1334, -1351, 1604, 1682,
                                           -2018, -2216, 2733,  3224,  -4266, -5847, 9885, 29448};
const int16_t DECIMTABQRTR[kSymmetricTaps / 2] = {-549,  -1342, -1412, -604,  728,   1849,  2014,  904,
                                           -1098, -2978, -3489, -1739, 2315,  7723,  12833, 15931};
