#include "core/globals.h"

int main() { return 0; }
