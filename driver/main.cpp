#include "driver/operations.h"

int main(int argc, char** argv) { return VctoolMain(argc, argv); }
