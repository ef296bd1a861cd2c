// The least any client pays to take a recording from the sound server: the default source read
// at 44100 Hz 16-bit stereo through the PulseAudio API alone, the way the capture driver reads
// it (a plain main loop, its socket drained every 100 ms, each fragment copied out and
// dropped), with nothing written anywhere and no Qt. What the server sends decides this cost,
// so the recorders' figures are read beside it.
//
//   pulse_floor SECONDS
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<char> scratch(1 << 20);

void takeAll(pa_stream *stream, std::size_t, void *)
{
    for (;;) {
        const void *data = nullptr;
        std::size_t n = 0;
        if (pa_stream_peek(stream, &data, &n) < 0 || n == 0)
            return;
        if (data)
            std::memcpy(scratch.data(), data, std::min(n, scratch.size()));
        pa_stream_drop(stream);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
        return 2;
    }
    const auto duration = std::chrono::duration<double>(std::atof(argv[1]));
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "pulse_floor");
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return 1;
    while (pa_context_get_state(context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
            pa_mainloop_iterate(loop, 1, nullptr) < 0)
            return 1;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attr{};
    attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &spec));
    pa_stream *stream = pa_stream_new(context, "floor", &spec, nullptr);
    pa_stream_set_read_callback(stream, &takeAll, nullptr);
    pa_stream_connect_record(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY);
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < duration) {
        while (pa_mainloop_iterate(loop, 0, nullptr) > 0) {
        }
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return 0;
}
