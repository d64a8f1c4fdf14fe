// Preloaded into the program by the exit-code tests: makes one platform call
// fail, chosen by CHESS_E2E_FAIL ("context": no audio context; "display":
// no usable display mode). Every other call goes to the real library.
#include <AL/alc.h>
#include <GL/freeglut.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {
bool failing(const char* what)
{
    const char* mode = std::getenv("CHESS_E2E_FAIL");
    return mode && std::strcmp(mode, what) == 0;
}
template <typename F> F real(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }
} // namespace

extern "C" {

ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes)
{
    if (failing("context"))
        return nullptr;
    return real<ALCcontext* (*)(ALCdevice*, const ALCint*)>("alcCreateContext")(device, attributes);
}

int glutGet(GLenum query)
{
    if (query == GLUT_DISPLAY_MODE_POSSIBLE && failing("display"))
        return 0;
    return real<int (*)(GLenum)>("glutGet")(query);
}
}
