#include <pf/Movie.h>

#include "MovieQueue.h"
#include "MovieSound.h"
#include "PictureTimes.h"

#include <audio/AudioConfiguration.h>
#include <audio/AudioDevice.h>
#include <audio/AudioOutput.h>
#include <audio/AudioOutputImpl.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/Throwable.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pf {

namespace {

constexpr int IO_BUFFER_SIZE = 64 * 1024;
// Decoders refuse larger pictures before they allocate them.
constexpr std::int64_t MAX_PIXELS = 4096 * 4096;
constexpr std::int64_t DEFAULT_DURATION = 1000000 / 30;
constexpr int FALLBACK_RATE = 44100;
// FFmpeg reads a damaged or cut film as one that ends early: it is taken
// for one when its packets end this much before the time its header states.
constexpr std::int64_t SHORTFALL_MICROS = 500000;

// Demuxer names as FFmpeg matches them: "matroska" also takes WebM, "mov" MP4.
constexpr const char* CONTAINERS = "matroska,ogg,mov";
const AVCodecID PICTURE_CODECS[] = {AV_CODEC_ID_VP8, AV_CODEC_ID_VP9, AV_CODEC_ID_THEORA, AV_CODEC_ID_H264,
                                    AV_CODEC_ID_MPEG4};
const AVCodecID SOUND_CODECS[] = {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_AAC,
                                  AV_CODEC_ID_MP3,    AV_CODEC_ID_FLAC, AV_CODEC_ID_PCM_S16LE};

template <size_t N>
bool listed(const AVCodecID (&codecs)[N], AVCodecID id) {
    return std::find(codecs, codecs + N, id) != codecs + N;
}

// The decoders FFmpeg picks for the listed codecs, by name: probing the
// streams opens no others.
std::string decoderNames() {
    std::string names;
    const auto add = [&names](AVCodecID id) {
        if (const AVCodec* codec = avcodec_find_decoder(id))
            names += (names.empty() ? "" : ",") + std::string(codec->name);
    };
    for (AVCodecID id : PICTURE_CODECS)
        add(id);
    for (AVCodecID id : SOUND_CODECS)
        add(id);
    return names;
}

std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Ticks of the time base in microseconds; INT64_MIN (PictureTimes::NO_STAMP)
// when they do not fit.
std::int64_t toMicros(std::int64_t ticks, AVRational timeBase) {
    return av_rescale_q(ticks, timeBase, AVRational{1, 1000000});
}

bool overLimit(std::int64_t width, std::int64_t height) { return width * height > MAX_PIXELS; }

lang::String overLimitReason(std::int64_t width, std::int64_t height) {
    return lang::Format("its pictures of {0} x {1} pixels are over the limit of {2} pixels",
                        std::to_string(width).c_str(), std::to_string(height).c_str(),
                        std::to_string(MAX_PIXELS).c_str())
        .format();
}

// The size of the first picture over the limit that FFmpeg refused on this
// thread: it says which size only in its log, and the error it returns
// ("Invalid argument", or a failed probe) names no limit.
struct RefusedSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

thread_local RefusedSize* sg_refusedSize = nullptr;

std::atomic<void (*)(std::int64_t)> sg_packetHook(nullptr);
std::atomic<void (*)()> sg_probeHook(nullptr);

void logCallback(void* context, int, const char* format, va_list args) {
    // libavutil's size check, the one place that max_pixels refuses a picture.
    static const char SIZE_CHECK[] = "Picture size %ux%u ";
    if (!sg_refusedSize || sg_refusedSize->width > 0 || !context || !format ||
        std::strncmp(format, SIZE_CHECK, sizeof SIZE_CHECK - 1) != 0)
        return;
    const AVClass* c = *static_cast<const AVClass* const*>(context);
    if (!c || std::strcmp(c->class_name, "IMGUTILS") != 0)
        return;
    va_list copy;
    va_copy(copy, args);
    const unsigned width = va_arg(copy, unsigned);
    const unsigned height = va_arg(copy, unsigned);
    va_end(copy);
    if (overLimit(width, height))
        *sg_refusedSize = RefusedSize{width, height};
}

// Watches FFmpeg's log on this thread while it lives.
class SizeWatch {
public:
    explicit SizeWatch(RefusedSize* size) { sg_refusedSize = size; }
    ~SizeWatch() { sg_refusedSize = nullptr; }
    SizeWatch(const SizeWatch&) = delete;
    SizeWatch& operator=(const SizeWatch&) = delete;
};

// Converts decoded pictures to tightly packed RGBA (alpha 255) of one size.
// libswscale writes whole blocks of pixels past the end of a row, so it draws
// into a frame that FFmpeg pads for it, and the rows are copied out from there.
class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler() {
        sws_freeContext(m_context);
        av_frame_free(&m_padded);
    }
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // rgba: width x height x 4 bytes. False when the picture cannot be converted.
    bool convert(const AVFrame* in, int width, int height, unsigned char* rgba) {
        m_context = sws_getCachedContext(m_context, in->width, in->height, static_cast<AVPixelFormat>(in->format),
                                         width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_context || !padded(width, height))
            return false;
        if (sws_scale(m_context, in->data, in->linesize, 0, in->height, m_padded->data, m_padded->linesize) != height)
            return false;
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::copy_n(m_padded->data[0] + static_cast<std::ptrdiff_t>(y) * m_padded->linesize[0], row,
                        rgba + row * y);
        return true;
    }

private:
    bool padded(int width, int height) {
        if (m_padded && m_padded->width == width && m_padded->height == height)
            return true;
        av_frame_free(&m_padded);
        m_padded = av_frame_alloc();
        if (!m_padded)
            return false;
        m_padded->format = AV_PIX_FMT_RGBA;
        m_padded->width = width;
        m_padded->height = height;
        // Alignment 0: FFmpeg's own, rows widened to whole blocks and the height padded.
        if (av_frame_get_buffer(m_padded, 0) < 0) {
            av_frame_free(&m_padded);
            return false;
        }
        return true;
    }

    SwsContext* m_context = nullptr;
    AVFrame* m_padded = nullptr;
};

} // namespace

struct Movie::Decoder {
    Decoder(io::InputStream* stream, OutputOpener opener)
        : in(stream), name(stream->toString()), openOutput(std::move(opener)) {}
    ~Decoder();

    lang::Ptr<io::InputStream> in;
    lang::String name;
    OutputOpener openOutput;
    std::int64_t size = 0;
    std::int64_t position = 0;
    // What the stream threw: it says more than FFmpeg's "I/O error".
    lang::String streamError;

    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* pictures = nullptr;
    AVCodecContext* sounds = nullptr;
    int pictureStream = -1;
    int soundStream = -1;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    // The size of every picture, from the first one decoded: the header's may differ.
    int width = 0;
    int height = 0;
    PictureScaler scaler;
    AVRational timeBase = {1, 1000000};
    std::unique_ptr<PictureTimes> times;

    int outChannels = 0;
    int outRate = 0;
    AVChannelLayout outLayout = {};
    SwrContext* resampler = nullptr;
    // The input the resampler was made for.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout = {};
    std::vector<unsigned char> pcm;

    // How far into the film the packets read reach, from its start, and on
    // the pictures' time line.
    std::int64_t reached = 0;
    std::int64_t read = 0;

    MovieQueue* queue = nullptr;
    // Why decoding ended early; empty when it ran to the end or was stopped.
    lang::String failure;
    RefusedSize refusedSize;

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    // FFmpeg's interrupt: the movie is gone.
    static int dropped(void* opaque);
    static std::int64_t seekStream(void* opaque, std::int64_t offset, int whence);

    // False, with the reason as the failure.
    bool refuse(const lang::String& reason);
    // The reason, unless a picture over the limit was refused: then that.
    lang::String orLimit(const lang::String& reason) const;
    lang::String describe(int error) const;
    bool check(int error);
    // Reads the header and probes the streams; false when the movie cannot be played.
    bool open();
    AVCodecContext* openCodec(int stream, const AVCodec* codec) const;
    void timePictures();
    bool sizePictures();
    void reach(const AVPacket* p);
    // Says, as the failure, when the film ended well before its header's time.
    void checkEnd();
    void openSound(const audio::AudioConfiguration& layout);
    void run();
    bool decodePacket(AVCodecContext* codec, const AVPacket* p);
    bool takePicture();
    bool takeSound();
    // at: where the samples begin on the film's time line, or MovieQueue::NO_STAMP.
    bool resample(const uint8_t** samples, int count, std::int64_t at);
};

Movie::Decoder::~Decoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&pictures);
    avcodec_free_context(&sounds);
    swr_free(&resampler);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    avformat_close_input(&format);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

// The stream's exceptions stop here: FFmpeg's C frames are between this and the caller.
int Movie::Decoder::readPacket(void* opaque, uint8_t* buffer, int size) {
    Decoder* d = static_cast<Decoder*>(opaque);
    // A custom stream has no interrupt of its own: the demuxer's reads stop here.
    if (d->queue->closed())
        return AVERROR_EXIT;
    try {
        const int n = d->in->read(buffer, size);
        if (n <= 0)
            return AVERROR_EOF;
        d->position += n;
        return n;
    } catch (const lang::Throwable& e) {
        d->streamError = e.getMessage().format();
        return AVERROR(EIO);
    }
}

int Movie::Decoder::dropped(void* opaque) { return static_cast<Decoder*>(opaque)->queue->closed() ? 1 : 0; }

std::int64_t Movie::Decoder::seekStream(void* opaque, std::int64_t offset, int whence) {
    Decoder* d = static_cast<Decoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return d->size;
    const std::int64_t base = whence == SEEK_CUR ? d->position : whence == SEEK_END ? d->size : 0;
    const std::int64_t target = saturatedAdd(base, offset);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    if (target < 0 || target > INT_MAX)
        return AVERROR(EINVAL);
    try {
        if (!d->in->seek(static_cast<int>(target), io::InputStream::SEEKMODE_BEGIN))
            return AVERROR(EIO);
    } catch (const lang::Throwable& e) {
        d->streamError = e.getMessage().format();
        return AVERROR(EIO);
    }
    d->position = target;
    return target;
}

bool Movie::Decoder::refuse(const lang::String& reason) {
    failure = orLimit(reason);
    return false;
}

lang::String Movie::Decoder::orLimit(const lang::String& reason) const {
    return refusedSize.width > 0 ? overLimitReason(refusedSize.width, refusedSize.height) : reason;
}

lang::String Movie::Decoder::describe(int error) const {
    if (error == AVERROR(EIO) && streamError.length() > 0)
        return streamError;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return lang::String(text);
}

bool Movie::Decoder::check(int error) {
    if (error >= 0)
        return true;
    failure = orLimit(describe(error));
    return false;
}

bool Movie::Decoder::open() {
    const SizeWatch watch(&refusedSize);
    size = in->available();
    format = avformat_alloc_context();
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_SIZE));
    if (buffer)
        io = avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, this, &readPacket, nullptr, &seekStream);
    if (!io) {
        av_free(buffer);
        return refuse("out of memory");
    }
    if (!format)
        return refuse("out of memory");
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = AVIOInterruptCB{&dropped, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", CONTAINERS, 0);
    av_dict_set(&options, "codec_whitelist", decoderNames().c_str(), 0);
    int error = avformat_open_input(&format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (error < 0)
        return refuse(describe(error));
    // Probing forgets the size of pictures over the limit: the headers' come first.
    std::vector<std::pair<int, int>> headerSizes;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        headerSizes.emplace_back(format->streams[i]->codecpar->width, format->streams[i]->codecpar->height);

    std::vector<AVDictionary*> streamOptions(format->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions) {
        av_dict_set_int(&o, "max_pixels", MAX_PIXELS, 0);
        av_dict_set_int(&o, "threads", 1, 0);
    }
    if (void (*hook)() = sg_probeHook)
        hook();
    error = avformat_find_stream_info(format, streamOptions.data());
    for (AVDictionary*& o : streamOptions)
        av_dict_free(&o);
    // FFmpeg reports an interrupted probe as a whole one when it knows the
    // streams' parameters; a dropped film opens no decoders nor an output.
    if (queue->closed())
        return false;
    if (error < 0)
        return refuse(describe(error));

    const AVCodec* codec = nullptr;
    pictureStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (pictureStream < 0 || !listed(PICTURE_CODECS, codec->id))
        return refuse("it holds no picture stream that can be played");
    // Probing may have found streams that no header announced.
    const std::pair<int, int> header =
        static_cast<size_t>(pictureStream) < headerSizes.size() ? headerSizes[pictureStream] : std::make_pair(0, 0);
    if (overLimit(header.first, header.second))
        return refuse(overLimitReason(header.first, header.second));
    pictures = openCodec(pictureStream, codec);
    if (!pictures)
        return refuse("its pictures cannot be decoded");
    timePictures();

    soundStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, pictureStream, &codec, 0);
    if (soundStream >= 0 && listed(SOUND_CODECS, codec->id))
        sounds = openCodec(soundStream, codec);
    const int channels = sounds ? sounds->ch_layout.nb_channels : 0;
    // A sound that cannot be played leaves the film silent.
    if (channels <= 0 || sounds->sample_rate <= 0) {
        avcodec_free_context(&sounds);
        soundStream = -1;
    } else {
        outChannels = channels == 1 ? 1 : 2;
        av_channel_layout_default(&outLayout, outChannels);
        const audio::AudioConfiguration asIs(outChannels, 16, sounds->sample_rate);
        outRate =
            asIs.unsupportedField() == audio::AudioConfiguration::FIELD_NONE ? sounds->sample_rate : FALLBACK_RATE;
        const audio::AudioConfiguration layout(outChannels, 16, outRate);
        queue->setSound(layout, audio::AudioDevice::BUFFER_COUNT * audio::AudioOutputImpl::bufferSizeFor(layout));
        openSound(layout);
    }

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet)
        return refuse("out of memory");
    return true;
}

// Before the first picture is given: the player starts the sound with it.
void Movie::Decoder::openSound(const audio::AudioConfiguration& layout) {
    if (!openOutput)
        return;
    lang::Ptr<audio::AudioOutput> output;
    lang::String reason;
    try {
        output = openOutput(layout);
    } catch (const lang::Throwable& e) {
        reason = e.getMessage().format();
    }
    queue->setSoundOutput(output, reason);
}

AVCodecContext* Movie::Decoder::openCodec(int stream, const AVCodec* codec) const {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c)
        return nullptr;
    c->pkt_timebase = format->streams[stream]->time_base;
    c->thread_count = 1;
    c->max_pixels = MAX_PIXELS;
    if (avcodec_parameters_to_context(c, format->streams[stream]->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0)
        avcodec_free_context(&c);
    return c;
}

void Movie::Decoder::timePictures() {
    AVStream* stream = format->streams[pictureStream];
    if (stream->time_base.num > 0 && stream->time_base.den > 0)
        timeBase = stream->time_base;
    std::int64_t defaultDuration = DEFAULT_DURATION;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        defaultDuration = toMicros(1, av_inv_q(rate));
    // The sound is placed on the pictures' time line from where they start,
    // which the probe found; sound before it is never heard.
    std::int64_t origin = PictureTimes::NO_STAMP;
    if (stream->start_time != AV_NOPTS_VALUE)
        origin = toMicros(stream->start_time, stream->time_base);
    times = std::make_unique<PictureTimes>(defaultDuration, origin);
}

// Sizes the pictures by the first one decoded; false when it has none.
bool Movie::Decoder::sizePictures() {
    if (frame->width <= 0 || frame->height <= 0) {
        failure = "its pictures have no size";
        return false;
    }
    // Shown as wide as their pixels' shape makes them.
    const AVRational shape = av_guess_sample_aspect_ratio(format, format->streams[pictureStream], frame);
    double w = frame->width;
    const double h = frame->height;
    if (shape.num > 0 && shape.den > 0)
        w = w * shape.num / shape.den;
    const double scale = std::min({1.0, MAX_SIDE / w, MAX_SIDE / h});
    width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, MAX_SIDE);
    height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, MAX_SIDE);
    return true;
}

void Movie::Decoder::run() {
    const SizeWatch watch(&refusedSize);
    for (;;) {
        if (void (*hook)(std::int64_t) = sg_packetHook)
            hook(read);
        if (queue->closed())
            return;
        const int error = av_read_frame(format, packet);
        if (error == AVERROR_EOF)
            break;
        if (!check(error))
            return;
        reach(packet);
        queue->setRead(read);
        bool going = true;
        if (packet->stream_index == pictureStream)
            going = decodePacket(pictures, packet);
        else if (packet->stream_index == soundStream)
            going = decodePacket(sounds, packet);
        av_packet_unref(packet);
        if (!going)
            return;
    }
    // What the decoders and the resampler still hold.
    if (!decodePacket(pictures, nullptr))
        return;
    if (sounds && (!decodePacket(sounds, nullptr) || (resampler && !resample(nullptr, 0, MovieQueue::NO_STAMP))))
        return;
    checkEnd();
}

void Movie::Decoder::reach(const AVPacket* p) {
    if (p->pts == AV_NOPTS_VALUE || (p->stream_index != pictureStream && p->stream_index != soundStream))
        return;
    const std::int64_t end = toMicros(saturatedAdd(p->pts, std::max<std::int64_t>(p->duration, 0)),
                                      format->streams[p->stream_index]->time_base);
    const std::int64_t start = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
    reached = std::max(reached, saturatedAdd(end, -start));
    read = std::max(read, times->place(end));
}

void Movie::Decoder::checkEnd() {
    // Matroska's header states where the film ends, not how long it lasts:
    // the stamps of a film that starts late begin that much into it.
    const std::int64_t start = format->start_time == AV_NOPTS_VALUE ? 0 : std::max<std::int64_t>(format->start_time, 0);
    const std::int64_t length = format->duration - start;
    if (format->duration > 0 && reached + SHORTFALL_MICROS <= length)
        failure = lang::Format("its data ends after {0,#.#} of its {1,#.#} seconds", static_cast<double>(reached) / 1e6,
                               static_cast<double>(length) / 1e6)
                      .format();
}

// False when the movie cannot go on (failure says why) or the queue was closed.
bool Movie::Decoder::decodePacket(AVCodecContext* codec, const AVPacket* p) {
    const int sent = avcodec_send_packet(codec, p);
    if (sent != AVERROR_EOF && !check(sent))
        return false;
    for (;;) {
        const int error = avcodec_receive_frame(codec, frame);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (!check(error))
            return false;
        const bool going = codec == pictures ? takePicture() : takeSound();
        av_frame_unref(frame);
        if (!going)
            return false;
    }
}

bool Movie::Decoder::takePicture() {
    if (width == 0 && !sizePictures())
        return false;
    MovieQueue::Picture picture = queue->newPicture(width, height);
    if (!scaler.convert(frame, width, height, picture.pixels.data())) {
        failure = "a picture cannot be converted";
        return false;
    }
    const std::int64_t stamp = frame->best_effort_timestamp;
    const PictureTimes::Time time =
        times->next(stamp == AV_NOPTS_VALUE ? PictureTimes::NO_STAMP : toMicros(stamp, timeBase),
                    frame->pkt_duration > 0 ? toMicros(frame->pkt_duration, timeBase) : 0, queue->soundMicros());
    picture.start = time.start;
    picture.duration = time.duration;
    return queue->pushPicture(std::move(picture));
}

bool Movie::Decoder::takeSound() {
    AVChannelLayout layout = {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
        return check(AVERROR(ENOMEM));
    if (!resampler || frame->format != inFormat || frame->sample_rate != inRate ||
        av_channel_layout_compare(&layout, &inLayout) != 0) {
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        inLayout = layout;
        inFormat = frame->format;
        inRate = frame->sample_rate;
        const int error = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout,
                                              static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr);
        if (!check(error) || !check(swr_init(resampler))) {
            swr_free(&resampler);
            return false;
        }
    } else {
        av_channel_layout_uninit(&layout);
    }
    const std::int64_t stamp = frame->best_effort_timestamp;
    std::int64_t at = MovieQueue::NO_STAMP;
    // What comes out first is what the resampler held back from the frames before.
    if (stamp != AV_NOPTS_VALUE)
        at = saturatedAdd(times->place(toMicros(stamp, format->streams[soundStream]->time_base)),
                          -swr_get_delay(resampler, 1000000));
    return resample(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, at);
}

bool Movie::Decoder::resample(const uint8_t** samples, int count, std::int64_t at) {
    const int most = swr_get_out_samples(resampler, count);
    if (!check(most))
        return false;
    pcm.resize(static_cast<size_t>(most) * outChannels * 2);
    uint8_t* out = pcm.data();
    const int made = swr_convert(resampler, &out, most, samples, count);
    if (!check(made))
        return false;
    return queue->pushSound(pcm.data(), made * outChannels * 2, at);
}

Movie::Movie(io::InputStream* in, OutputOpener openOutput) {
    // FFmpeg would describe damage on stderr in lines of its own; the player
    // reports it once, through its exceptions.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_callback(&logCallback); });
    auto decoder = std::make_unique<Decoder>(in, std::move(openOutput));
    // The sound's layout comes with the header, from the decoder's thread.
    m_queue = std::make_shared<MovieQueue>(decoder->name, PICTURES_AHEAD, 0, 0, STUCK_MICROS);
    decoder->queue = m_queue.get();
    // The thread owns what it decodes with, and the queue with the movie. Its
    // probe decodes the first pictures, which may take seconds.
    m_thread = std::thread([decoder = std::move(decoder), queue = m_queue]() mutable {
        // Whatever stops the decoder is the movie's end.
        try {
            if (decoder->open())
                decoder->run();
        } catch (const std::exception& e) {
            decoder->failure = e.what();
        }
        queue->finish(decoder->failure);
        decoder.reset();
        // The sound's output closes off the main thread, as it opened.
        queue->closeOutput();
    });
}

Movie::~Movie() {
    // The decoder's thread closes the output once it holds the last reference.
    m_output = nullptr;
    m_sound = nullptr;
    // A decoder in a read or a decode (maybe a stuck one) keeps its thread,
    // not the caller's: it ends by itself at its next look at the queue,
    // which FFmpeg's interrupt makes between the probe's packets too.
    if (m_queue->close())
        m_thread.join();
    else
        m_thread.detach();
}

void Movie::setPacketHook(void (*hook)(std::int64_t)) { sg_packetHook = hook; }

void Movie::setProbeHook(void (*hook)()) { sg_probeHook = hook; }

int Movie::closingOutputs() { return MovieQueue::closingOutputs(); }

void Movie::findSound() {
    if (m_soundKnown || m_queue->pictureNumber() < 0)
        return;
    m_soundKnown = true;
    const audio::AudioConfiguration layout = m_queue->soundLayout();
    if (layout.channels > 0)
        m_sound = new MovieSound(m_queue, layout);
    m_output = m_queue->soundOutput(&m_outputFailure);
}

Movie::Progress Movie::poll(std::int64_t micros, std::int64_t period, std::int64_t now) {
    const Progress progress = m_queue->poll(micros, period, now);
    findSound();
    return progress;
}

void Movie::waitForDecoder(std::int64_t micros) { m_queue->waitForDecoder(micros); }

bool Movie::advanceTo(std::int64_t micros) {
    const bool playing = m_queue->advanceTo(micros);
    findSound();
    return playing;
}

int Movie::width() const { return m_queue->current().width; }

int Movie::height() const { return m_queue->current().height; }

const unsigned char* Movie::picture() const { return m_queue->current().pixels.data(); }

size_t Movie::pictureBufferSize() const { return m_queue->current().pixels.size(); }

int Movie::pictureNumber() const { return m_queue->pictureNumber(); }

void Movie::dropSound() { m_queue->dropSound(); }

std::int64_t Movie::soundTime(std::int64_t played) const { return m_queue->soundTime(played); }

std::int64_t Movie::heardBy(std::int64_t played) const { return m_queue->heardBy(played); }

bool Movie::retime(std::int64_t micros, const std::int64_t* played) { return m_queue->retime(micros, played); }

} // namespace pf
