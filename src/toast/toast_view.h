// ToastView: the behaviour of a shown toast, on the root of the "Message" template. At creation
// it fits the panel (the root's child 0) around its label (panel child 0's child 0): one line
// grows the panel sideways up to maxWidth, longer text wraps and grows it downwards. While up
// it fades the panel in (unscaled time, so a paused game still sees it appear) and fades it out
// over the last moments of its lifetime (game time, as its delayed Destroy counts).
#pragma once

#include "platform/scene/component.h"

class ToastView : public mb::Component {
  MB_COMPONENT(ToastView)
 public:
  static void Reflect(mb::Reflector& r);

  float fadeInSeconds = 0.15f;   // unscaled seconds
  float fadeOutSeconds = 0.25f;  // game seconds before the end of the lifetime
  float minWidth = 360;          // canvas units
  float maxWidth = 960;          // canvas units
  float minHeight = 120;         // canvas units
  float paddingX = 56;           // canvas units between the panel's sides and the text
  float paddingY = 28;           // canvas units above and below the text

  // Game seconds the toast stays up (set when its removal is scheduled); 0 = not known.
  void SetLifetime(float seconds) { lifeSeconds_ = seconds; }
  // The panel's opacity this frame (0 ... 1).
  float alpha() const { return alpha_; }

  void Awake() override;
  void Update() override;

 private:
  void FitPanel();
  void ApplyAlpha();
  float lifeSeconds_ = 0;
  float age_ = 0;          // game seconds
  float unscaledAge_ = 0;  // seconds
  float alpha_ = 0;
};
