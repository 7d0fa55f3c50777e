#include "filedata/FileData.h"
