/* The smallest host of the installed driver: it exports err, asks the driver
 * for its identity, and starts a station without a device (ColdStart reads
 * the station's init file from the current directory and logs through err).
 * Prints the equipment name and how many log lines reached err; exits 0 when
 * both calls succeed and the lines came to this err. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <vorev/lum.h>

static int g_log_lines = 0;

int err(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "[%2d] ", level);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    ++g_log_lines;
    return 0;
}

int main(void) {
    DriverInfo info = {0};
    DriverRequest request = {NULL, LUM_GET_DRIVER_INFO, 1, 0, &info};
    if (LumMain(&request) != LUM_DONE || info.contextSize < (int32_t)sizeof(StationContext)) {
        fprintf(stderr, "GetDriverInfo failed\n");
        return 1;
    }
    StationContext* station = calloc(1, (size_t)info.contextSize);
    if (station == NULL) return 1;
    ColdStartParams start = {{0}, 0, 100, 9600, 8, 0, 0};
    DriverRequest cold = {station, LUM_COLD_START, 1, 0, &start};
    const int32_t result = LumMain(&cold);
    free(station);
    printf("equipment: %s\nlog lines: %d\n", info.equipmentName, g_log_lines);
    return result == LUM_DONE && g_log_lines > 0 ? 0 : 1;
}
