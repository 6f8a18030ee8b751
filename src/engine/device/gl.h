// The GL functions: OpenGL ES 3.0 as WebGL2 in the browser, libepoxy's loader on the desktop.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#else
#include <epoxy/gl.h>
#endif
