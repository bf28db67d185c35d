/*
 * Selects the driven bike in one walk over the list, which sets each bike's activeControl flag and
 * hands the chosen bike's viewpoints and rider to the chase camera.
 */
#include "bike/bike_switch.h"

#include "bike/bike_camera.h"
#include "bike/bike_control.h"
#include "platform/scene/game_object.h"

using namespace mb;

void BikeSwitch::Reflect(Reflector& r) {
  r.Field("Bikes", &BikeSwitch::Bikes);
  r.Field("MyCamera", &BikeSwitch::MyCamera);
  r.Method("CurrentBikeActive", &BikeSwitch::CurrentBikeActive);
}

void BikeSwitch::CurrentBikeActive(int current) {
  for (size_t i = 0; i < Bikes.size(); ++i) {
    Transform* t = Bikes[i].get();
    BikeControl* bike = t ? t->gameObject().GetComponent<BikeControl>() : nullptr;
    // Empty entries and objects without a BikeControl are skipped; selecting one deactivates the
    // other bikes but leaves the camera as it was.
    if (!bike) continue;
    if (int(i) == current) {
      if (Transform* cam = MyCamera.get()) {
        if (auto* chase = cam->gameObject().GetComponent<BikeCamera>()) {
          chase->target = t;
          chase->Switch = 0;
          chase->cameraSwitchView = bike->bikeSetting.cameraSwitchView;
          chase->BikerMan = bike->bikeSetting.bikerMan;
        }
      }
      bike->activeControl = true;
    } else {
      bike->activeControl = false;
    }
  }
}
