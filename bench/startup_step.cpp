// vlm_bench_startup_*: the steps of the floor program's start-up, one
// program per step, so that the whole-process runs can show where the start-up
// time goes. Built three times:
//   VLM_STARTUP_STEP 0: a program that does nothing (process start and the
//                       C library);
//   VLM_STARTUP_STEP 1: the same, linked with Qt Core and calling one Qt
//                       function (loading and relocating Qt Core and the
//                       libraries it needs: ICU, glib, pcre2, zstd, ...);
//   VLM_STARTUP_STEP 2: the application object only (what the floor program
//                       does before it loads the translator).
#if VLM_STARTUP_STEP >= 1
#include <QCoreApplication>
#include <QtGlobal>
#endif

int main(int argc, char **argv)
{
#if VLM_STARTUP_STEP == 0
    (void)argc;
    (void)argv;
    return 0;
#elif VLM_STARTUP_STEP == 1
    (void)argc;
    (void)argv;
    return qVersion() == nullptr;
#else
    QCoreApplication app(argc, argv);
    return 0;
#endif
}
