#include "audio/audio_types.h"

#include "audio/audio_manager.h"
#include "audio/time_to_live.h"
#include "platform/audio/audio_system.h"

void RegisterGameAudioTypes() {
  mb::RegisterAudioTypes();
  AudioManager::StaticType();
  TimeToLive::StaticType();
}
