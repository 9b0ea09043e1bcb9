#include "parameter_write.h"
