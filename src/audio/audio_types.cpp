/*
 * Registers the game's audio components through their StaticType calls, one per type.
 */
#include "audio/audio_types.h"

#include "audio/audio_manager.h"
#include "audio/time_to_live.h"

void RegisterGameAudioTypes() {
  AudioManager::StaticType();
  TimeToLive::StaticType();
}
