#include "platform/desktop/soundlibraries.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// The functions below stand in for the libraries' own and keep their names and types (the
// headers check them), so the player is written as if it linked the libraries. Hidden: they must
// never take the place of the real ones for the libraries themselves. A function of libpulse or
// libsndfile that the player starts to use needs its line in the list and its forwarder below;
// without them the program does not link.
#pragma GCC visibility push(hidden)
#include <pulse/pulseaudio.h>
#include <sndfile.h>
#pragma GCC visibility pop

#define TOCKBELL_PULSE_FUNCTIONS(F)                                                                \
    F(pa_channel_map_init)                                                                         \
    F(pa_channel_map_init_extend)                                                                  \
    F(pa_channel_map_init_mono)                                                                    \
    F(pa_channel_map_valid)                                                                        \
    F(pa_context_connect)                                                                          \
    F(pa_context_disconnect)                                                                       \
    F(pa_context_get_state)                                                                        \
    F(pa_context_new)                                                                              \
    F(pa_context_unref)                                                                            \
    F(pa_mainloop_free)                                                                            \
    F(pa_mainloop_get_api)                                                                         \
    F(pa_mainloop_iterate)                                                                         \
    F(pa_mainloop_new)                                                                             \
    F(pa_mainloop_wakeup)                                                                          \
    F(pa_operation_get_state)                                                                      \
    F(pa_operation_unref)                                                                          \
    F(pa_sample_spec_valid)                                                                        \
    F(pa_stream_connect_playback)                                                                  \
    F(pa_stream_disconnect)                                                                        \
    F(pa_stream_drain)                                                                             \
    F(pa_stream_get_state)                                                                         \
    F(pa_stream_new)                                                                               \
    F(pa_stream_unref)                                                                             \
    F(pa_stream_writable_size)                                                                     \
    F(pa_stream_write)                                                                             \
    F(pa_usec_to_bytes)

#define TOCKBELL_SNDFILE_FUNCTIONS(F)                                                              \
    F(sf_close)                                                                                    \
    F(sf_command)                                                                                  \
    F(sf_open_fd)                                                                                  \
    F(sf_readf_float)                                                                              \
    F(sf_readf_short)                                                                              \
    F(sf_seek)

namespace tockbell {
namespace {

struct Functions {
#define TOCKBELL_POINTER(name) decltype(&::name) name = nullptr;
    TOCKBELL_PULSE_FUNCTIONS(TOCKBELL_POINTER)
    TOCKBELL_SNDFILE_FUNCTIONS(TOCKBELL_POINTER)
#undef TOCKBELL_POINTER
};

template <typename Pointer> bool resolve(void *library, const char *name, Pointer &pointer)
{
    pointer = reinterpret_cast<Pointer>(::dlsym(library, name));
    return pointer != nullptr;
}

// Loaded once and kept for the rest of the run: the next sound finds them mapped.
const Functions *load()
{
    static const Functions *const loaded = []() -> const Functions * {
        // The sonames the program was built against; the package depends on both.
        void *sndfile = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        void *pulse = sndfile ? ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!pulse)
            return nullptr;
        static Functions f;
        bool ok = true;
#define TOCKBELL_RESOLVE(name) ok = resolve(pulse, #name, f.name) && ok;
        TOCKBELL_PULSE_FUNCTIONS(TOCKBELL_RESOLVE)
#undef TOCKBELL_RESOLVE
#define TOCKBELL_RESOLVE(name) ok = resolve(sndfile, #name, f.name) && ok;
        TOCKBELL_SNDFILE_FUNCTIONS(TOCKBELL_RESOLVE)
#undef TOCKBELL_RESOLVE
        return ok ? &f : nullptr;
    }();
    return loaded;
}

// Only reached after soundLibrariesLoaded() said yes, or from code that links the libraries
// itself (the tests write their sound files with libsndfile).
const Functions &functions()
{
    const Functions *f = load();
    if (!f) {
        std::fputs("tockbell: a sound library function was called without the library\n", stderr);
        std::abort();
    }
    return *f;
}

} // namespace

bool soundLibrariesLoaded()
{
    return load() != nullptr;
}

} // namespace tockbell

using tockbell::functions;

extern "C" {

pa_channel_map *pa_channel_map_init(pa_channel_map *m)
{
    return functions().pa_channel_map_init(m);
}
pa_channel_map *pa_channel_map_init_extend(pa_channel_map *m, unsigned channels,
                                           pa_channel_map_def_t def)
{
    return functions().pa_channel_map_init_extend(m, channels, def);
}
pa_channel_map *pa_channel_map_init_mono(pa_channel_map *m)
{
    return functions().pa_channel_map_init_mono(m);
}
int pa_channel_map_valid(const pa_channel_map *map)
{
    return functions().pa_channel_map_valid(map);
}
int pa_context_connect(pa_context *c, const char *server, pa_context_flags_t flags,
                       const pa_spawn_api *api)
{
    return functions().pa_context_connect(c, server, flags, api);
}
void pa_context_disconnect(pa_context *c)
{
    functions().pa_context_disconnect(c);
}
pa_context_state_t pa_context_get_state(const pa_context *c)
{
    return functions().pa_context_get_state(c);
}
pa_context *pa_context_new(pa_mainloop_api *mainloop, const char *name)
{
    return functions().pa_context_new(mainloop, name);
}
void pa_context_unref(pa_context *c)
{
    functions().pa_context_unref(c);
}
void pa_mainloop_free(pa_mainloop *m)
{
    functions().pa_mainloop_free(m);
}
pa_mainloop_api *pa_mainloop_get_api(pa_mainloop *m)
{
    return functions().pa_mainloop_get_api(m);
}
int pa_mainloop_iterate(pa_mainloop *m, int block, int *retval)
{
    return functions().pa_mainloop_iterate(m, block, retval);
}
pa_mainloop *pa_mainloop_new(void)
{
    return functions().pa_mainloop_new();
}
void pa_mainloop_wakeup(pa_mainloop *m)
{
    functions().pa_mainloop_wakeup(m);
}
pa_operation_state_t pa_operation_get_state(const pa_operation *o)
{
    return functions().pa_operation_get_state(o);
}
void pa_operation_unref(pa_operation *o)
{
    functions().pa_operation_unref(o);
}
int pa_sample_spec_valid(const pa_sample_spec *spec)
{
    return functions().pa_sample_spec_valid(spec);
}
int pa_stream_connect_playback(pa_stream *s, const char *dev, const pa_buffer_attr *attr,
                               pa_stream_flags_t flags, const pa_cvolume *volume,
                               pa_stream *syncStream)
{
    return functions().pa_stream_connect_playback(s, dev, attr, flags, volume, syncStream);
}
int pa_stream_disconnect(pa_stream *s)
{
    return functions().pa_stream_disconnect(s);
}
pa_operation *pa_stream_drain(pa_stream *s, pa_stream_success_cb_t cb, void *userdata)
{
    return functions().pa_stream_drain(s, cb, userdata);
}
pa_stream_state_t pa_stream_get_state(const pa_stream *p)
{
    return functions().pa_stream_get_state(p);
}
pa_stream *pa_stream_new(pa_context *c, const char *name, const pa_sample_spec *ss,
                         const pa_channel_map *map)
{
    return functions().pa_stream_new(c, name, ss, map);
}
void pa_stream_unref(pa_stream *s)
{
    functions().pa_stream_unref(s);
}
size_t pa_stream_writable_size(const pa_stream *p)
{
    return functions().pa_stream_writable_size(p);
}
int pa_stream_write(pa_stream *p, const void *data, size_t nbytes, pa_free_cb_t freeCb,
                    int64_t offset, pa_seek_mode_t seek)
{
    return functions().pa_stream_write(p, data, nbytes, freeCb, offset, seek);
}
size_t pa_usec_to_bytes(pa_usec_t t, const pa_sample_spec *spec)
{
    return functions().pa_usec_to_bytes(t, spec);
}

int sf_close(SNDFILE *sndfile)
{
    return functions().sf_close(sndfile);
}
int sf_command(SNDFILE *sndfile, int command, void *data, int datasize)
{
    return functions().sf_command(sndfile, command, data, datasize);
}
SNDFILE *sf_open_fd(int fd, int mode, SF_INFO *sfinfo, int closeDesc)
{
    return functions().sf_open_fd(fd, mode, sfinfo, closeDesc);
}
sf_count_t sf_readf_float(SNDFILE *sndfile, float *ptr, sf_count_t frames)
{
    return functions().sf_readf_float(sndfile, ptr, frames);
}
sf_count_t sf_readf_short(SNDFILE *sndfile, short *ptr, sf_count_t frames)
{
    return functions().sf_readf_short(sndfile, ptr, frames);
}
sf_count_t sf_seek(SNDFILE *sndfile, sf_count_t frames, int whence)
{
    return functions().sf_seek(sndfile, frames, whence);
}

} // extern "C"
