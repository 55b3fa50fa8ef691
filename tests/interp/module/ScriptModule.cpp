// Entry points under the capital names the engine looks a script's EXTERNAL routines up by.
extern "C" {

__attribute__((visibility("default"))) void SENSORRESET() { }

__attribute__((visibility("default"))) int SENSORTWICE(int n)
{
    return 2 * n;
}
}
