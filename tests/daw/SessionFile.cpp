/*
 * Edits and reads an Ardour session on disk without running Ardour. The session functions share
 * one pattern: parse the session's XML, walk from the named route to the playlist or processor
 * they need, and treat a missing link anywhere on the way as one failure. The two that write
 * change the parsed tree in memory and save it as their last step, so an earlier failure leaves
 * the session file as it was. The preset layout built for setPluginState is the one pluginState
 * takes apart again, so the two must change together.
 */
#include "daw/SessionFile.h"

namespace daw
{
    namespace
    {
        /** A component state in the layout of a VST3 preset file, which Ardour also stores in its
            session files: a header with the class ID, the state, and a list of the chunks. */
        juce::MemoryBlock vst3StateChunk (const juce::String& classId, const juce::MemoryBlock& componentState)
        {
            // The tag, the version, the class ID text and the list offset add up to 48 bytes. The
            // state follows directly, so this is also the offset given in its list entry.
            // pluginState uses the same layout through the literals 40 and 48.
            constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
            const auto classIdText = classId.toUpperCase();

            // The header copies exactly 32 bytes of this text, so a shorter one would be read past
            // its end. An empty block tells the caller that the ID was refused.
            if (classIdText.length() != 32 || ! classIdText.containsOnly ("0123456789ABCDEF"))
                return {};

            const auto size = (juce::int64) componentState.getSize();

            juce::MemoryOutputStream out;
            out.write ("VST3", 4);
            out.writeInt (1); // format version
            out.write (classIdText.toRawUTF8(), 32);
            // A state of 100 bytes fills 48 to 147, so the list begins at 148. JUCE's streams
            // write integers in little-endian order, and pluginState reads them back the same way.
            out.writeInt64 (headerSize + size); // where the chunk list begins
            out.write (componentState.getData(), componentState.getSize());
            out.write ("List", 4);
            out.writeInt (1);
            // One list entry takes 20 bytes: a four-character ID, then the offset and the size as
            // 64-bit numbers. The offset counts from the start of the whole chunk, not from the
            // end of the header.
            out.write ("Comp", 4);
            out.writeInt64 (headerSize);
            out.writeInt64 (size);
            return out.getMemoryBlock();
        }

        // Ardour 7 writes audio-time positions and lengths as "a" and a count of superclock
        // ticks, which run at this rate whatever the sample rate.
        constexpr juce::int64 superclockTicksPerSecond = 282240000;

        // One second gives "a282240000" at any sample rate; a single sample is 6400 ticks at 44100
        // Hz and 5880 at 48000 Hz. Rounding matters for rates that do not divide the tick rate
        // evenly.
        juce::String audioTime (juce::int64 samples, double sampleRate)
        {
            return "a" + juce::String ((juce::int64) std::llround ((double) samples * (double) superclockTicksPerSecond / sampleRate));
        }

        bool writeMonoFloatWav (const juce::File& file, const float* samples, int numSamples, double sampleRate)
        {
            // A JUCE file output stream opens an existing file at its end, so without this a new
            // WAV would be appended to the old one.
            file.deleteFile();
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

            if (stream == nullptr)
                return false;

            juce::WavAudioFormat wav;
            // At 32 bits JUCE's WAV writer stores floating-point samples, so values beyond full
            // scale are kept. The stream is passed as a plain pointer and stays owned here until a
            // writer exists; if none is made, the unique_ptr still deletes it.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));

            if (writer == nullptr)
                return false;

            stream.release(); // the writer owns it now

            const float* channels[] = { samples };
            return writer->writeFromFloatArrays (channels, 1, numSamples);
        }

        // Gives the first match in document order, or null. The comparison is exact, including
        // case, and a missing attribute reads as an empty string. The parent keeps ownership of
        // the element returned.
        juce::XmlElement* childWithAttribute (juce::XmlElement& parent, const char* tag, const char* attribute,
                                              const juce::String& value)
        {
            for (auto* child : parent.getChildWithTagNameIterator (tag))
                if (child->getStringAttribute (attribute) == value)
                    return child;

            return nullptr;
        }

        // Both regions made for a signal share these attributes and differ in name, ID and the
        // whole-file flags. The length comes in as audioTime text.
        void setRegionAttributes (juce::XmlElement& region, const juce::String& name, int id, int sourceL,
                                  int sourceR, const juce::String& length, bool wholeFile)
        {
            region.setAttribute ("name", name);
            region.setAttribute ("muted", 0);
            region.setAttribute ("opaque", 1);
            region.setAttribute ("locked", 0);
            region.setAttribute ("automatic", wholeFile ? 1 : 0);
            region.setAttribute ("whole-file", wholeFile ? 1 : 0);
            region.setAttribute ("import", 0);
            region.setAttribute ("external", 0);
            region.setAttribute ("hidden", 0);
            region.setAttribute ("position-locked", 0);
            region.setAttribute ("start", "a0");
            // Ardour's form is the length, then "@" and the position it is measured from: one
            // second from the start is "a282240000@a0".
            region.setAttribute ("length", length + "@a0");
            region.setAttribute ("sync-position", "a0");
            region.setAttribute ("ancestral-start", "a0");
            region.setAttribute ("ancestral-length", "a0@a0");
            region.setAttribute ("stretch", 1);
            region.setAttribute ("shift", 1);
            region.setAttribute ("layering-index", 0);
            region.setAttribute ("envelope-active", 0);
            region.setAttribute ("default-fade-in", 0);
            region.setAttribute ("default-fade-out", 0);
            region.setAttribute ("fade-in-active", 0);
            region.setAttribute ("fade-out-active", 0);
            region.setAttribute ("scale-amplitude", 1);
            region.setAttribute ("id", id);
            region.setAttribute ("type", "audio");
            region.setAttribute ("source-0", sourceL);
            region.setAttribute ("source-1", sourceR);
            region.setAttribute ("master-source-0", sourceL);
            region.setAttribute ("master-source-1", sourceR);
            region.setAttribute ("channels", 2);
        }
    }

    bool placeStereoSignal (const juce::File& sessionFolder, const juce::String& sessionName,
                            const juce::String& trackName, const juce::AudioBuffer<float>& signal,
                            double sampleRate, juce::String& error)
    {
        const auto sessionFile = sessionFolder.getChildFile (sessionName + ".ardour");
        auto session = juce::parseXML (sessionFile);

        if (session == nullptr || ! session->hasTagName ("Session"))
        {
            error = "cannot read " + sessionFile.getFullPathName();
            return false;
        }

        auto* routes = session->getChildByName ("Routes");
        auto* playlists = session->getChildByName ("Playlists");
        auto* sources = session->getChildByName ("Sources");
        auto* regions = session->getChildByName ("Regions");
        auto* locations = session->getChildByName ("Locations");
        auto* route = routes != nullptr ? childWithAttribute (*routes, "Route", "name", trackName) : nullptr;
        // The route does not hold its playlist; it names the playlist's ID, which is looked up in
        // the separate list.
        auto* playlist = route != nullptr && playlists != nullptr
                             ? childWithAttribute (*playlists, "Playlist", "id", route->getStringAttribute ("audio-playlist"))
                             : nullptr;

        // A missing track or route list also ends here, because it leaves the playlist null.
        if (playlist == nullptr || sources == nullptr || regions == nullptr || locations == nullptr)
        {
            error = "the session file has no playlist for the track " + trackName;
            return false;
        }

        const auto audioFolder = sessionFolder.getChildFile ("interchange").getChildFile (sessionName).getChildFile ("audiofiles");
        const juce::String fileNames[] = { trackName + "-L.wav", trackName + "-R.wav" };

        // The signal must have at least two channels. The audio is written before the tree is
        // touched, so the session never refers to files that failed to write.
        for (int channel = 0; channel < 2; ++channel)
        {
            if (! writeMonoFloatWav (audioFolder.getChildFile (fileNames[channel]), signal.getReadPointer (channel),
                                     signal.getNumSamples(), sampleRate))
            {
                error = "cannot write " + audioFolder.getChildFile (fileNames[channel]).getFullPathName();
                return false;
            }
        }

        // New objects take IDs from the session's counter, which is then moved past them.
        int nextId = session->getIntAttribute ("id-counter");
        // With a counter of 100, the sources get 100 and 101, the regions 102 and 103, the
        // location 104, and the counter becomes 105. The location's ID is set aside even if the
        // session already has a range.
        const int sourceIds[] = { nextId, nextId + 1 };
        const int wholeFileRegionId = nextId + 2;
        const int regionId = nextId + 3;
        const int locationId = nextId + 4;
        session->setAttribute ("id-counter", nextId + 5);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* source = sources->createNewChildElement ("Source");
            source->setAttribute ("name", fileNames[channel]);
            source->setAttribute ("type", "audio");
            source->setAttribute ("flags", "");
            source->setAttribute ("id", sourceIds[channel]);
            source->setAttribute ("natural-position", "a0");
            source->setAttribute ("captured-for", trackName);
            // Each source is a mono file, so the right one also uses channel 0 of its own file.
            source->setAttribute ("channel", 0);
            source->setAttribute ("origin", "");
            source->setAttribute ("gain", 1);
        }

        const auto length = audioTime (signal.getNumSamples(), sampleRate);

        // The whole-file region goes in the session's region list; the one placed on the track
        // goes in its playlist. Both refer to the same two sources.
        setRegionAttributes (*regions->createNewChildElement ("Region"), trackName, wholeFileRegionId,
                             sourceIds[0], sourceIds[1], length, true);
        setRegionAttributes (*playlist->createNewChildElement ("Region"), trackName + ".1", regionId,
                             sourceIds[0], sourceIds[1], length, false);

        // The session range spans every placed signal.
        auto* range = childWithAttribute (*locations, "Location", "flags", "IsSessionRange");

        if (range == nullptr)
        {
            range = locations->createNewChildElement ("Location");
            range->setAttribute ("id", locationId);
            range->setAttribute ("name", "session");
            range->setAttribute ("start", "a0");
            // The range starts at zero, so the signal's length is also its end position.
            range->setAttribute ("end", length);
            range->setAttribute ("flags", "IsSessionRange");
            range->setAttribute ("locked", 0);
            range->setAttribute ("timestamp", (int) (juce::Time::currentTimeMillis() / 1000));
            range->setAttribute ("cue", 0);
        }
        else if (range->getStringAttribute ("end").substring (1).getLargeIntValue() < length.substring (1).getLargeIntValue())
        {
            // Reached only if the old end is earlier, compared as tick counts without the leading
            // "a". The range grows but never shrinks: an end of "a564480000" stays when a
            // one-second signal is placed.
            range->setAttribute ("end", length);
        }

        if (! session->writeTo (sessionFile))
        {
            error = "cannot write " + sessionFile.getFullPathName();
            return false;
        }

        return true;
    }

    bool setPluginState (const juce::File& sessionFolder, const juce::String& sessionName,
                         const juce::String& trackName, const juce::String& classId,
                         const juce::MemoryBlock& componentState, juce::String& error)
    {
        const auto sessionFile = sessionFolder.getChildFile (sessionName + ".ardour");
        auto session = juce::parseXML (sessionFile);
        auto* routes = session != nullptr ? session->getChildByName ("Routes") : nullptr;
        auto* route = routes != nullptr ? childWithAttribute (*routes, "Route", "name", trackName) : nullptr;
        // The class ID must be spelled as in the session file, since this match is case-sensitive;
        // only the chunk's header uses the upper-case form.
        auto* processor = route != nullptr ? childWithAttribute (*route, "Processor", "unique-id", classId) : nullptr;
        auto* state = processor != nullptr ? processor->getChildByName ("vst3") : nullptr;

        if (state == nullptr)
        {
            error = "the session file has no VST3 plug-in " + classId + " on the track " + trackName;
            return false;
        }

        const auto chunk = vst3StateChunk (classId, componentState);

        // Even an empty component state gives a chunk of 76 bytes, so empty here can only mean a
        // refused class ID.
        if (chunk.isEmpty())
        {
            error = "not a VST3 class ID: " + classId;
            return false;
        }

        // Ardour sets the saved values of the parameters before it hands over the state, and
        // delivers them with the next audio block: left in, the proxies' values saved before
        // anything was hosted could reach the hosted plug-in after it has loaded.
        state->deleteAllChildElementsWithTagName ("Port");
        // New children are added at the end and pluginState reads the first chunk, so an old one
        // left here would hide the new state.
        state->deleteAllChildElementsWithTagName ("chunk");
        // This is standard Base64, unlike the JUCE-specific encoding of
        // MemoryBlock::toBase64Encoding.
        state->createNewChildElement ("chunk")->addTextElement (juce::Base64::toBase64 (chunk.getData(), chunk.getSize()));

        if (! session->writeTo (sessionFile))
        {
            error = "cannot write " + sessionFile.getFullPathName();
            return false;
        }

        return true;
    }

    juce::MemoryBlock pluginState (const juce::File& sessionFolder, const juce::String& sessionName,
                                   const juce::String& trackName, const juce::String& classId)
    {
        auto session = juce::parseXML (sessionFolder.getChildFile (sessionName + ".ardour"));
        auto* routes = session != nullptr ? session->getChildByName ("Routes") : nullptr;
        auto* route = routes != nullptr ? childWithAttribute (*routes, "Route", "name", trackName) : nullptr;
        auto* processor = route != nullptr ? childWithAttribute (*route, "Processor", "unique-id", classId) : nullptr;
        auto* state = processor != nullptr ? processor->getChildByName ("vst3") : nullptr;
        auto* chunkElement = state != nullptr ? state->getChildByName ("chunk") : nullptr;

        if (chunkElement == nullptr)
            return {};

        juce::MemoryOutputStream decoded;

        // Whitespace around the element's text is not part of the encoding and is trimmed before
        // decoding.
        if (! juce::Base64::convertFromBase64 (decoded, chunkElement->getAllSubText().trim()))
            return {};

        // The chunk list at the offset in the header names where the component state is.
        const auto chunk = decoded.getMemoryBlock();
        // The stream reads the block in place without a copy, so the block has to outlive it.
        juce::MemoryInputStream in (chunk, false);

        // The size is tested first, so that the tag and the offset at 40 are read only from a
        // complete header.
        if (chunk.getSize() < 48 || std::memcmp (chunk.getData(), "VST3", 4) != 0)
            return {};

        in.setPosition (40);
        const auto listOffset = in.readInt64();

        if (listOffset <= 0 || listOffset + 8 > (juce::int64) chunk.getSize())
            return {};

        // Steps over the list's four-byte tag to its entry count.
        in.setPosition (listOffset + 4);
        const int count = in.readInt();

        // The count comes from the file, so the loop also stops when the data runs out.
        for (int i = 0; i < count && ! in.isExhausted(); ++i)
        {
            char id[4] {};
            in.read (id, 4);
            const auto offset = in.readInt64();
            const auto size = in.readInt64();

            // An entry with another ID or with bounds outside the chunk is passed over and the
            // search goes on. For a state of 100 bytes the entry holds 48 and 100, and 148 fits in
            // the chunk's 176 bytes.
            if (std::memcmp (id, "Comp", 4) == 0 && offset >= 0 && size >= 0
                && offset + size <= (juce::int64) chunk.getSize())
                return juce::MemoryBlock (static_cast<const char*> (chunk.getData()) + offset, (size_t) size);
        }

        // A stored state of zero bytes also gives an empty block, so callers cannot tell it from a
        // missing one.
        return {};
    }

    bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& result, double& sampleRate)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream; the true flag has the format delete it if the file is
        // not a WAV it can open.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        // Buffer sizes are ints, so a longer file is refused before the cast below could cut its
        // length. Up to here neither output has been changed.
        if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
            return false;

        result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        sampleRate = reader->sampleRate;
        // The buffer already has the file's channel count and length, so this fills it from the
        // first sample. If the read fails, the new size and sample rate remain set.
        return reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    }
}
