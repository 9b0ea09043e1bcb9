#include "reply_handler.h"
