// A loadable module that carries the pictures the way the reader's window module does: through a
// static library that links brieflet_resources.
#include "ProbeResources.h"

extern "C" __attribute__((visibility("default"))) int ProbeResources()
{
    return CheckPictures();
}
