#include "resample/tables.h"

// The tables of this variant, generated from their rule: INTERPTAB2,
// INTERPTAB3, INTERPTAB49, DECIMTAB with their phase rows, and DECIMTABHALF
// and DECIMTABQRTR.
#include "filter_tables.inc"
