#pragma once

#include <game/Anchor.h>
#include <game/SpriteProvider.h>
#include <gr/Rect.h>
#include <io/PathName.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace audio {
class AudioClip;
class AudioInput;
class AudioOutput;
struct AudioConfiguration;
} // namespace audio

namespace gr {
class Context;
}

namespace game {

class CompoSprite;
class CompoSpriteSet;
class IFont;
class Sprite;
class SpriteSheet;
class TextGroupSet;

// Every 2D and sound resource that scripts and the game load by name, with
// the drawing state of texts (locale, current font, clip rectangle) and the
// application's audio output and input. Main thread only.
//
// Sheets, composite sets, fonts and text sets are stored under the base name
// of the file they came from (no folder, no extension) and read from the
// resource path joined with the name. Sprites and composite sprites are found
// by their own names through one registry, in which the carrier loaded last
// wins a name; releasing or reloading a carrier removes all its names. Clips
// are stored under the key their loader gives. Names that are not loaded are
// no error: queries answer 0, null, false or -1 and draws draw nothing.
class Resources : public lang::Object, public SpriteProvider {
public:
    // What a sprite name stands for in the registry.
    struct SpriteEntry {
        enum Kind {
            KIND_NONE = 0,
            KIND_SPRITE = 1,
            KIND_COMPO = 2,
        };

        int kind = KIND_NONE;
        // The table key of the sheet or composite set that registered it.
        lang::String owner;
        // A Sprite (KIND_SPRITE) or a CompoSprite (KIND_COMPO), owned by its carrier.
        lang::Object* object = nullptr;
    };

    // Every sheet and font is made on the context and every draw goes to it;
    // it must outlive this object. Reads nothing and opens no device.
    explicit Resources(gr::Context* context);
    ~Resources() override;

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // The folder every later create reads from, normalised.
    void setPath(const lang::String& path);

    // The create operations return what is stored under the name's key; with
    // reload false a stored one is returned without reading. A failure of the
    // reader passes and leaves everything as it was.
    SpriteSheet* createSpriteSheet(const lang::String& name, bool reload);
    // Its parts' sprites must be registered already.
    CompoSpriteSet* createCompoSpriteSet(const lang::String& name, bool reload);
    // A reload that replaces the current font clears it.
    IFont* createBitmapFont(const lang::String& name, bool reload);
    // There are no system fonts: does nothing and returns null.
    IFont* createSystemFont(const lang::String& name, bool reload);
    // Reads the file's language codes, no texts; a set is stored only once
    // its codes were read.
    TextGroupSet* createTextGroupSet(const lang::String& name, bool reload);

    // By file name or bare key; a name that is not loaded changes nothing.
    void releaseSpriteSheet(const lang::String& name);
    void releaseCompoSpriteSet(const lang::String& name);
    // Clears the current font when it is the one released.
    void releaseFont(const lang::String& name);
    void releaseTextGroupSet(const lang::String& name);

    // The sheet stored under exactly that key, or null.
    SpriteSheet* getSpriteSheet(const lang::String& key) const;

    // Sprites by name (the registry, exact names).
    // The plain sprite of that name, null for a composite one.
    Sprite* getSprite(const lang::String& name) override;
    // The composite sprite of that name, null for a plain one.
    CompoSprite* getCompoSprite(const lang::String& name) const;
    // Pixels, of a plain or composite sprite; 0 for a name not registered.
    int getSpriteWidth(const lang::String& name) const;
    int getSpriteHeight(const lang::String& name) const;
    int getSpritePivotX(const lang::String& name) const;
    int getSpritePivotY(const lang::String& name) const;
    // At (x, y) in screen pixels at the sprite's own size.
    void drawSprite(const lang::String& name, float x, float y, Anchor anchor) const;
    // A plain sprite stretched to width x height; a composite one at its own size.
    void drawSprite(const lang::String& name, float x, float y, float width, float height, Anchor anchor) const;

    // Texts and fonts. The font operations throw lang::Exception "No font is
    // set while trying to ..." without a current font; the text set's and
    // the font's own exceptions pass.
    // The language code of every text lookup, "en_EN" at first; not checked.
    void useLocale(const lang::String& code);
    const lang::String& getLocale() const { return m_locale; }
    // Releases every loaded language of the set, then loads the code's texts;
    // nothing for a set that is not loaded. The locale stays.
    void loadLocale(const lang::String& setKey, const lang::String& code);
    // The text of the id in the current locale; the id itself when the set is
    // not loaded or the group lacks it. A copy: the group's own texts move
    // when it stores a missing id.
    lang::String getString(const lang::String& setKey, const lang::String& id) const;
    // A key that is not loaded keeps the current font.
    void useFont(const lang::String& key);
    // One line with the current font.
    void drawString(const lang::String& setKey, const lang::String& id, float x, float y, Anchor anchor) const;
    int getStringWidth(const lang::String& text, int first, int count) const;
    int getFontMaxAscending() const;
    int getFontMaxDescending() const;
    int getFontHeight() const;
    int getFontLeading() const;
    int getFontTracking() const;
    // Stored, and the clip rectangle of every later 2D draw of the context.
    void setClipRect(const gr::Rect& rect);

    // Sound. The output and the input are replaced by a new create, the old
    // one going first; the stop and volume operations do nothing without
    // them and the queries answer false or 0. The others throw
    // lang::Exception "Trying to ... but no audio output has been created".
    // The configuration's exceptions pass and leave no output. When the sound
    // device cannot be opened the output plays on a silent device in real
    // time, after one warning line on stderr.
    audio::AudioOutput* createAudioOutput(const audio::AudioConfiguration& config);
    audio::AudioInput* createAudioInput(const audio::AudioConfiguration& config);
    audio::AudioOutput* getAudioOutput() const { return m_audioOutput; }
    audio::AudioInput* getAudioInput() const { return m_audioInput; }
    void startAudioOutput();
    void stopAudioOutput();
    void startAudioInput();
    void stopAudioInput();
    void setMasterVolume(float volume);
    // 0 without an output, -1 until set or until the output first starts.
    float getMasterVolume() const;
    // Reads a WAV or MP3 file below the resource path and stores it under the
    // key, stopping the key's old clip. Streamed, or an MP3 file, plays from
    // the file; otherwise the samples are read into memory. Throws
    // io::IOException "Unsupported audio file format while reading {0}" for
    // another file name, and lang::Exception for a clip whose layout the
    // output does not play as it is; the readers' exceptions pass. A failure
    // changes nothing.
    audio::AudioClip* createAudio(const lang::String& file, const lang::String& key, bool streamed);
    // The new instance's id; -1 for a key without clip, a stopped output or
    // a full track.
    int playAudio(const lang::String& key, float volume, bool loop, int track) const;
    void stopAudio(const lang::String& key) const;
    void stopAllAudio() const;
    bool isAudioPlaying(int id) const;
    bool isAudioPlaying(const lang::String& key) const;

private:
    using Registry = lang::Hashtable<lang::String, SpriteEntry>;

    gr::Context* m_context;
    gr::Rect m_clipRect;
    lang::Ptr<audio::AudioOutput> m_audioOutput;
    lang::Ptr<audio::AudioInput> m_audioInput;
    IFont* m_font;
    io::PathName m_path;
    lang::String m_locale;
    lang::Hashtable<lang::String, lang::Ptr<TextGroupSet>> m_textGroupSets;
    lang::Hashtable<lang::String, lang::Ptr<SpriteSheet>> m_spriteSheets;
    lang::Hashtable<lang::String, lang::Ptr<CompoSpriteSet>> m_compoSpriteSets;
    lang::Hashtable<lang::String, lang::Ptr<IFont>> m_fonts;
    lang::Hashtable<lang::String, lang::Ptr<audio::AudioClip>> m_audioClips;
    Registry m_sprites;

    // The file a name reads below the resource path.
    lang::String fileOf(const lang::String& name) const;
    void addSpritesToRegistry(SpriteSheet* sheet, const lang::String& key);
    void addSpritesToRegistry(CompoSpriteSet* set, const lang::String& key);
    void removeSpritesFromRegistry(SpriteSheet* sheet);
    void removeSpritesFromRegistry(CompoSpriteSet* set);
    // A sheet or set by name, loaded by load(file) when absent or on reload;
    // its sprites replace those of the one it replaces in the registry.
    template <class T, class Load>
    T* loadSprites(lang::Hashtable<lang::String, lang::Ptr<T>>& loaded, const lang::String& name, bool reload,
                   Load load);
    const SpriteEntry& entryOf(const lang::String& name) const { return m_sprites.get(name); }
    // The current font or output; without one lang::Exception with the message.
    IFont* fontOr(const char* message) const;
    audio::AudioOutput* outputOr(const char* message) const;
};

} // namespace game
