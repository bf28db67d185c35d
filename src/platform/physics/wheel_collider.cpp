// The wheel model (README.md in this folder has the design and its sources). Per substep h,
// for the wheels of one body:
//   cast        a ray from the suspension top A down the suspension axis u, d + r long;
//               walls (slope over 80 degrees), triggers, the body itself and layers the wheel
//               ignores are passed through
//   suspension  compression x = d - extension; load N = max(0, k (x - t d) + c x'), with the
//               compression speed x' from velocities along the ground normal, divided by u . n
//               (not from differences of x, which spike on kerbs); a bump stop impulse along n
//               when fully compressed and still closing
//   frame       f = steered forward projected on the ground, s = n x f (to the right: our
//               frame is left-handed), contact velocity v_x, v_y
//   slips       kappa = (w r - v_x) / max(|v_x|, |w r|, 0.5);
//               alpha = atan(v_y / (|v_x| + 1))
//   forces      F_x = sign(kappa) mu_f(|kappa|) N, F_y = -sign(alpha) mu_s(|alpha|) N inside a
//               friction ellipse; a wheel braked past the forward curve's peak slides (its force
//               turns to sliding friction against the contact's slip); each force limited to the
//               impulse that would only just stop the relative motion (shared between the
//               grounded wheels)
//   at rest     below 0.3 m/s with no motor torque the curves give way to constraint impulses
//               (a braked wheel holds, a free one rolls) so nothing creeps
//   apply       one impulse at the base of the resting wheel (and the opposite one on a
//               dynamic ground body)
//   spin        semi-implicit damping, a linearly implicit tyre term, the brake as a Coulomb
//               torque that stops the wheel but never turns it back
#include "platform/physics/wheel_collider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace mb {

using detail::Actor;
using detail::FromBt;
using detail::PhysicsWorld;
using detail::ToBt;
using detail::WheelState;

namespace {

constexpr float kMinLongitudinalSpeed = 0.5f;         // slip denominator floor, m/s
constexpr float kMinLateralSpeed = 1.0f;              // slip angle denominator floor, m/s
constexpr float kStaticSpeed = 0.3f;                  // below this the tyre holds or rolls, m/s
constexpr float kMaxSlopeDegrees = 80.0f;             // steeper hits are walls
constexpr float kLoadCapFactor = 3.0f;                // friction load cap, in sprung weights
constexpr float kSleepSpin = 10.0f * math::kDeg2Rad;  // radians per second
constexpr float kSlidingSideGrip =
    0.3f;  // share of the curve's sideways force a locked wheel keeps
const float kWallCos = std::cos(kMaxSlopeDegrees * math::kDeg2Rad);  // u . n at the wall limit

// Slope of a curve (before stiffness) at slip s >= 0.
float CurveSlope(const WheelFrictionCurve& c, float s) {
  float se = std::max(c.extremumSlip, 1e-6f);
  float sa = std::max(c.asymptoteSlip, se);
  if (s <= se) return 2.0f * c.extremumValue * (1.0f - s / se) / se;
  if (s < sa) {
    float q = (s - se) / (sa - se);
    return (c.asymptoteValue - c.extremumValue) * (6.0f * q - 6.0f * q * q) / (sa - se);
  }
  return 0;
}

float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

float BrakeTorque(const WheelCollider& wc) {
  return std::max(0.0f, wc.brakeTorque) * std::max(0.0f, wc.brakeTorqueScale);
}

// How far a braked wheel slides, 0 ... 1: 0 up to the forward curve's peak slip, 1 from its
// asymptote slip (locked), eased between. Only braking slip counts (the wheel turning slower
// than the ground passes); a spinning drive wheel keeps the curves.
float BrakeSlide(const WheelFrictionCurve& c, float kappa) {
  if (kappa >= 0) return 0;
  const float se = std::max(c.extremumSlip, 1e-6f);
  const float sa = std::max(c.asymptoteSlip, se + 1e-6f);
  const float q = std::clamp((-kappa - se) / (sa - se), 0.0f, 1.0f);
  return q * q * (3 - 2 * q);
}

// The brake as a Coulomb torque: it takes up to `delta` (rad/s) off the spin, never past zero.
float ApplyBrake(float omega, float delta) {
  if (std::fabs(omega) <= delta) return 0;
  return omega - Sign(omega) * delta;
}

struct WheelRay final : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to, const Actor* self, int layer,
           const btVector3& up, const PhysicsWorld& world)
      : ClosestRayResultCallback(from, to), self(self), layer(layer), up(up), world(world) {
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    mask = world.CollideMask(layer);
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->hasContactResponse()) return false;  // triggers
    const Actor* a = PhysicsWorld::ActorOf(o);
    if (!a) return ClosestRayResultCallback::needsCollision(proxy);
    return a != self && (a->layerBits & mask) != 0 && !world.BodiesIgnored(*self, *a);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(up) < kWallCos * n.length()) return m_closestHitFraction;  // a wall: look past it
    Collider* c = nullptr;
    if (const Actor* a = PhysicsWorld::ActorOf(r.m_collisionObject)) {
      int child = (a->kind == Actor::Kind::Body && r.m_localShapeInfo &&
                   r.m_localShapeInfo->m_shapePart == -1)
                      ? r.m_localShapeInfo->m_triangleIndex
                      : -1;
      c = world.ColliderOf(*a, child);
      if (c && !world.LayersCollide(layer, world.LayerOf(*c))) return m_closestHitFraction;
    }
    hitCollider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const Actor* self;
  int layer;
  uint32_t mask = 0;
  btVector3 up;
  const PhysicsWorld& world;
  Collider* hitCollider = nullptr;
};

void Cast(const PhysicsWorld& world, btDynamicsWorld& bullet, const Actor& body, WheelState& w,
          const btVector3& origin, const btQuaternion& q) {
  const WheelCollider& wc = *w.wheel;
  btQuaternion lq = ToBt(w.local.rotation);
  btQuaternion wq = q * lq;
  w.up = quatRotate(wq, btVector3(0, 1, 0));
  w.forward = quatRotate(wq, btVector3(0, 0, 1));
  w.top =
      origin + quatRotate(q, ToBt(w.local.position) + quatRotate(lq, ToBt(wc.center * w.scale)));
  float r = std::max(1e-3f, wc.radius);
  float d = std::max(0.0f, wc.suspensionDistance);
  float length = d + r;
  btVector3 to = w.top - w.up * length;
  WheelRay ray(w.top, to, &body, wc.gameObject().layer(), w.up, world);
  detail::RayTest(bullet, w.top, to, ray);
  w.castHit = ray.hasHit();
  if (!w.castHit) return;
  w.castExtension = std::clamp(float(ray.m_closestHitFraction) * length - r, 0.0f, d);
  w.point = ray.m_hitPointWorld;
  w.normal = ray.m_hitNormalWorld.normalized();
  w.ground = ray.m_collisionObject;
  w.hitCollider = Ref<Collider>(ray.hitCollider);
}

void Airborne(WheelState& w, float h) {
  const WheelCollider& wc = *w.wheel;
  float r = std::max(1e-3f, wc.radius);
  float inertia = std::max(1e-6f, 0.5f * wc.mass * r * r);
  float damping = std::max(1e-6f, wc.wheelDampingRate);
  float omega = (w.omega + h / inertia * wc.motorTorque) / (1 + damping * h / inertia);
  w.omega = ApplyBrake(omega, BrakeTorque(wc) * h / inertia);
  w.grounded = false;
  w.hitCollider = nullptr;
  float t = std::clamp(wc.suspensionSpring.targetPosition, 0.0f, 1.0f);
  w.extension = std::max(0.0f, wc.suspensionDistance) * (1 - t);
}

void Apply(Actor& body, WheelState& w, float h, float beta, float gravity) {
  const WheelCollider& wc = *w.wheel;
  if (!w.castHit) {
    Airborne(w, h);
    w.spinAngle = std::fmod(w.spinAngle + w.omega * h, 2 * math::kPi);
    return;
  }
  btRigidBody& b = *body.body;
  const bool dynamicBody = body.dynamic();
  const float r = std::max(1e-3f, wc.radius);
  const float inertia = std::max(1e-6f, 0.5f * wc.mass * r * r);
  const float damping = std::max(1e-6f, wc.wheelDampingRate);
  const float motor = wc.motorTorque;
  const float brake = BrakeTorque(wc);
  const float d = std::max(0.0f, wc.suspensionDistance);
  const float t = std::clamp(wc.suspensionSpring.targetPosition, 0.0f, 1.0f);
  const btVector3 P = w.point, n = w.normal, u = w.up;
  const btVector3 C = b.getCenterOfMassPosition();

  btRigidBody* ground = const_cast<btRigidBody*>(btRigidBody::upcast(w.ground));
  const bool groundMoves = ground && !ground->isStaticObject();
  const bool groundDynamic = ground && ground->getInvMass() > 0;
  auto groundVelocity = [&] {
    return groundMoves ? ground->getVelocityInLocalPoint(P - ground->getCenterOfMassPosition())
                       : btVector3(0, 0, 0);
  };

  // Suspension. The compression speed is the rate at which the ray along -u shortens against
  // the ground's plane: x' = -((v_B(P) - v_G(P)) . n) / (u . n). Only motion towards the ground
  // compresses: a body pitched against the road moves along it without reading its speed as
  // travel, and a level body running onto a ramp compresses at v tan(slope). (Hits steeper than
  // the wall limit are passed through, so u . n >= cos 80 degrees.)
  // The load is a force of the substep's starting state: its compression speed comes from the
  // body's velocity before this substep's gravity and contacts (otherwise the damper would hold
  // up c g h of weight at rest and the bike would sit high by c g h / k).
  const float extension = w.castExtension;
  const float x = d - extension;
  const btScalar alongAxis = std::max(u.dot(n), btScalar(kWallCos));
  btVector3 startVelocity = body.startLinear + body.startAngular.cross(P - C);
  float compressionSpeed = -(startVelocity - groundVelocity()).dot(n) / alongAxis;
  float N = dynamicBody ? std::max(0.0f, wc.suspensionSpring.spring * (x - t * d) +
                                             wc.suspensionSpring.damper * compressionSpeed)
                        : 0.0f;
  btVector3 vc = b.getVelocityInLocalPoint(P - C) - groundVelocity();
  float closing = -vc.dot(n);  // speed towards the ground along its normal
  if (dynamicBody && extension <= 0 && closing > 0) {
    // Bump stop: fully compressed and still closing; the impulse along n that stops the whole
    // closing speed at once (on a ramp, the share along u would let the wheel sink in).
    btScalar denom = b.computeImpulseDenominator(P, n);
    if (denom > 0) {
      btVector3 stop = n * (closing / denom);
      b.applyImpulse(stop, P - C);
      if (groundDynamic) {
        ground->applyImpulse(-stop, P - ground->getCenterOfMassPosition());
        ground->activate();
      }
      vc = b.getVelocityInLocalPoint(P - C) - groundVelocity();
    }
  }

  // Contact frame.
  btQuaternion steer(u, wc.steerAngle * math::kDeg2Rad);
  btVector3 f0 = quatRotate(steer, w.forward);
  btVector3 f = f0 - n * f0.dot(n);
  if (f.length2() < 1e-12f) {  // rolling straight into the ground normal: no tyre frame
    Airborne(w, h);
    return;
  }
  f.normalize();
  btVector3 s = n.cross(f).normalized();
  const float vx = vc.dot(f), vy = vc.dot(s);
  const float wr = w.omega * r;

  // Slips.
  const float slipDenominator = std::max({std::fabs(vx), std::fabs(wr), kMinLongitudinalSpeed});
  const float kappa = (wr - vx) / slipDenominator;
  const float sideRatio = vy / (std::fabs(vx) + kMinLateralSpeed);
  const float alpha = std::atan(sideRatio);

  float load = N;
  if (w.sprungMass > 0) load = std::min(N, kLoadCapFactor * w.sprungMass * gravity);
  const btVector3 applyAt = w.top - u * (d * (1 - t) + r - wc.forceAppPointDistance);
  const btScalar denomX = dynamicBody ? b.computeImpulseDenominator(applyAt, f) : 0;
  const btScalar denomY = dynamicBody ? b.computeImpulseDenominator(applyAt, s) : 0;
  const WheelFrictionCurve& fc = wc.forwardFriction;
  const WheelFrictionCurve& sc = wc.sidewaysFriction;
  const float peakX = std::max(0.0f, fc.stiffness * fc.extremumValue) * load;
  const float peakY = std::max(0.0f, sc.stiffness * sc.extremumValue) * load;
  // Impulse that makes w r equal v_x (the wheel's spin and the body share it).
  const float equalise = (wr - vx) / (denomX + r * r / inertia);

  float Fx = 0, Fy = 0;
  float omega = w.omega;
  const bool atRest = dynamicBody && std::fabs(vx) < kStaticSpeed && std::fabs(vy) < kStaticSpeed &&
                      std::fabs(wr) < kStaticSpeed && motor == 0;
  if (atRest) {
    float py = denomY > 0 ? -vy / denomY * beta : 0;
    float px = 0;
    bool held = false;
    if (brake > 0 && denomX > 0) {
      float stop = -vx / denomX * beta;
      if (brake * h >= std::fabs(stop) * r) {
        held = true;
        px = stop;
      }
    }
    if (!held) px = beta * equalise;
    float limX = peakX * h, limY = peakY * h;
    if (limX <= 0 || limY <= 0) {
      px = py = 0;
    } else {
      float e = (px / limX) * (px / limX) + (py / limY) * (py / limY);
      if (e > 1) {
        float k = 1 / std::sqrt(e);
        px *= k;
        py *= k;
      }
    }
    Fx = px / h;
    Fy = py / h;
    if (held) {
      omega = 0;
    } else {
      omega = (w.omega - px * r / inertia) / (1 + damping * h / inertia);
      omega = ApplyBrake(omega, brake * h / inertia);
    }
  } else {
    Fx = Sign(kappa) * fc.stiffness * fc.Evaluate(std::fabs(kappa)) * load;
    Fy = -Sign(alpha) * sc.stiffness * sc.Evaluate(std::fabs(alpha)) * load;
    float ellipse = 1;
    if (peakX > 0 && peakY > 0) {
      float e = (Fx / peakX) * (Fx / peakX) + (Fy / peakY) * (Fy / peakY);
      if (e > 1) ellipse = 1 / std::sqrt(e);
    }
    Fx *= ellipse;
    Fy *= ellipse;
    // A wheel the brake holds back past the curve's peak slides over the ground: its force is
    // the sliding friction of the forward curve's asymptote, against the contact's slip
    // velocity, so a locked wheel hardly steers (on the curves alone it kept most of its
    // sideways grip, and a bike braking with its wheels locked still turned as if rolling). It
    // keeps a share of the curve's sideways force: with none, the locked rear of a hand-braked
    // bike had nothing to hold it, and a steering tap at speed 52 spun the bike round.
    if (const float slide = BrakeSlide(fc, kappa); slide > 0) {
      const float slipX = wr - vx, slipY = -vy;
      const float slipSpeed = std::sqrt(slipX * slipX + slipY * slipY);
      if (slipSpeed > 1e-6f) {
        const float sliding = std::max(0.0f, fc.stiffness * fc.asymptoteValue) * load;
        Fx += (sliding * slipX / slipSpeed - Fx) * slide;
        Fy += (sliding * slipY / slipSpeed - Fy) * slide * (1 - kSlidingSideGrip);
      }
    }
    // Longitudinal ceiling: the curve's peak, and no more than stops the relative motion.
    float limitX = peakX * ellipse;
    bool clamped = false;
    if (dynamicBody) {
      limitX = std::min(limitX, beta * std::fabs(equalise) / h);
      if (std::fabs(Fx) > limitX) {
        Fx = Sign(Fx) * limitX;
        clamped = true;
      }
      float limitY = denomY > 0 ? beta * std::fabs(vy / denomY) / h : 0;
      if (std::fabs(Fy) > limitY) Fy = Sign(Fy) * limitY;
    }
    // Spin, with the tyre torque's dependence on w taken implicitly (stable for light wheels):
    // F(w*) ~ F + (K / r)(w* - w). Where that line runs past the ceiling (the slip crosses the
    // peak within the substep) the ceiling is the force, and the spin follows it explicitly.
    float K = 0;
    if (!clamped) {
      float slope = fc.stiffness * CurveSlope(fc, std::fabs(kappa)) * ellipse;
      K = std::max(0.0f, slope) * load * r * r / slipDenominator;
    }
    float spun = (w.omega + h / inertia * (motor - Fx * r + K * w.omega)) /
                 (1 + (K + damping) * h / inertia);
    float linear = Fx + K / r * (spun - w.omega);
    if (std::fabs(linear) > limitX) {
      Fx = Sign(linear) * limitX;
      spun = (w.omega + h / inertia * (motor - Fx * r)) / (1 + damping * h / inertia);
    } else {
      Fx = linear;
    }
    omega = ApplyBrake(spun, brake * h / inertia);
  }

  if (dynamicBody) {
    btVector3 J = (n * N + f * Fx + s * Fy) * h;
    b.applyImpulse(J, applyAt - C);
    if (groundDynamic) {
      ground->applyImpulse(-J, P - ground->getCenterOfMassPosition());
      ground->activate();
    }
  }

  w.omega = omega;
  w.spinAngle = std::fmod(w.spinAngle + omega * h, 2 * math::kPi);
  w.grounded = true;
  w.extension = extension;
  WheelHit& hit = w.hit;
  hit.point = FromBt(P);
  hit.normal = FromBt(n);
  hit.forwardDir = FromBt(f);
  hit.sidewaysDir = FromBt(s);
  hit.force = N;
  hit.forwardSlip = -kappa;  // engines report braking slip as positive
  hit.sidewaysSlip = sideRatio;
  hit.forwardForce = Fx;
  hit.sidewaysForce = Fy;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace detail {

void StepWheels(PhysicsWorld& world, btDynamicsWorld& bullet, Actor& body, btScalar h) {
  btRigidBody& b = *body.body;
  // The body may sleep only while no wheel is driven or still turning.
  bool keepAwake = false;
  for (WheelState* w : body.wheels) {
    if (!w->wheel->isActiveAndEnabled()) continue;
    if (w->wheel->motorTorque != 0 || std::fabs(w->omega) > kSleepSpin) keepAwake = true;
  }
  if (!b.isActive()) {
    if (!keepAwake) return;
    b.activate(true);
  }
  const btTransform& T = b.getCenterOfMassTransform();
  btQuaternion q = T.getRotation();
  btVector3 origin = T.getOrigin() - T.getBasis() * ToBt(body.com);
  int grounded = 0;
  for (WheelState* w : body.wheels) {
    if (!w->wheel->isActiveAndEnabled()) {
      w->castHit = false;
      w->grounded = false;
      continue;
    }
    Cast(world, bullet, body, *w, origin, q);
    if (w->castHit) ++grounded;
  }
  // Each wheel may take only its share of the impulse that stops the body's sliding.
  float beta = grounded > 0 ? 1.0f / float(grounded) : 1.0f;
  float gravity = glm::length(world.gravity());
  for (WheelState* w : body.wheels) {
    if (w->wheel->isActiveAndEnabled()) Apply(body, *w, float(h), beta, gravity);
  }
  if (keepAwake && body.dynamic()) b.activate(true);
}

void UpdateSprungMasses(Actor& body) {
  auto& wheels = body.wheels;
  const size_t n = wheels.size();
  if (n == 0) return;
  const float M = body.dynamic() ? body.rb->mass() : 0.0f;
  // Wheel positions about the centre of mass in the body's horizontal plane (x, z).
  std::vector<float> xs(n), zs(n);
  for (size_t i = 0; i < n; ++i) {
    const WheelState& w = *wheels[i];
    Vector3 p = w.local.position + w.local.rotation * (w.wheel->center * w.scale) - body.com;
    xs[i] = p.x;
    zs[i] = p.z;
  }
  // Least-norm masses with sum M and zero moment about the centre: m = A^T (A A^T)^-1 (M,0,0)
  // over the rows {1, x, z} that are not degenerate (in-line wheels drop one of x, z).
  auto solve = [&](bool useX, bool useZ, std::vector<float>& m) {
    double g[3][3] = {}, rhs[3] = {M, 0, 0};
    std::vector<const std::vector<float>*> rows;
    std::vector<float> ones(n, 1.0f);
    rows.push_back(&ones);
    if (useX) rows.push_back(&xs);
    if (useZ) rows.push_back(&zs);
    const size_t k = rows.size();
    for (size_t i = 0; i < k; ++i) {
      for (size_t j = 0; j < k; ++j) {
        for (size_t w = 0; w < n; ++w) g[i][j] += double((*rows[i])[w]) * (*rows[j])[w];
      }
    }
    // Gauss-Jordan on a k x k system.
    double a[3][4];
    for (size_t i = 0; i < k; ++i) {
      for (size_t j = 0; j < k; ++j) a[i][j] = g[i][j];
      a[i][3] = rhs[i];
    }
    for (size_t c = 0; c < k; ++c) {
      size_t pivot = c;
      for (size_t r = c + 1; r < k; ++r) {
        if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
      }
      if (std::fabs(a[pivot][c]) < 1e-9) return false;
      for (size_t j = 0; j < 4; ++j) std::swap(a[c][j], a[pivot][j]);
      for (size_t r = 0; r < k; ++r) {
        if (r == c) continue;
        double f = a[r][c] / a[c][c];
        for (size_t j = 0; j < 4; ++j) a[r][j] -= f * a[c][j];
      }
    }
    double lambda[3] = {};
    for (size_t i = 0; i < k; ++i) lambda[i] = a[i][3] / a[i][i];
    for (size_t w = 0; w < n; ++w) {
      double v = 0;
      for (size_t i = 0; i < k; ++i) v += lambda[i] * (*rows[i])[w];
      m[w] = float(std::max(0.0, v));
    }
    return true;
  };
  std::vector<float> m(n, M / float(n));
  float spreadX = 0, spreadZ = 0;
  for (size_t i = 0; i < n; ++i) {
    spreadX = std::max(spreadX, std::fabs(xs[i] - xs[0]));
    spreadZ = std::max(spreadZ, std::fabs(zs[i] - zs[0]));
  }
  constexpr float kInLine = 1e-3f;  // world units
  bool ok = false;
  if (n >= 3 && spreadX > kInLine && spreadZ > kInLine) ok = solve(true, true, m);
  if (!ok && n >= 2 && (spreadX > kInLine || spreadZ > kInLine)) {
    ok = solve(spreadX > spreadZ, spreadZ >= spreadX, m);
  }
  if (!ok) std::fill(m.begin(), m.end(), M / float(n));
  for (size_t i = 0; i < n; ++i) wheels[i]->sprungMass = m[i];
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Component

void JointSpring::Reflect(Reflector& r) {
  r.Field("spring", &JointSpring::spring);
  r.Field("damper", &JointSpring::damper);
  r.Field("targetPosition", &JointSpring::targetPosition);
}

void WheelFrictionCurve::Reflect(Reflector& r) {
  r.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
  r.Field("extremumValue", &WheelFrictionCurve::extremumValue);
  r.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
  r.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
  r.Field("stiffness", &WheelFrictionCurve::stiffness);
}

// Cubic Hermite pieces through (0, 0), the extremum and the asymptote, with slope 2 v_e / s_e
// at 0 (any positive slope up to 3 v_e / s_e stays monotone; a zero slope there would leave no
// restoring force at small slip, and the vehicle would creep and wobble) and zero slope at
// both points.
float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::fabs(slip);
  float se = std::max(extremumSlip, 1e-6f);
  float sa = std::max(asymptoteSlip, se);
  if (s <= se) {
    float p = s / se;
    return extremumValue * (2 * p - p * p);
  }
  if (s < sa) {
    float q = (s - se) / (sa - se);
    return extremumValue + (asymptoteValue - extremumValue) * (3 * q * q - 2 * q * q * q);
  }
  return asymptoteValue;
}

WheelFrictionCurve WheelFrictionCurve::Sideways() {
  WheelFrictionCurve c;
  c.extremumSlip = 0.2f;
  c.extremumValue = 1.0f;
  c.asymptoteSlip = 0.5f;
  c.asymptoteValue = 0.75f;
  c.stiffness = 1.0f;
  return c;
}

void WheelCollider::Reflect(Reflector& r) {
  r.Field("center", &WheelCollider::center);
  r.Field("radius", &WheelCollider::radius);
  r.Field("mass", &WheelCollider::mass);
  r.Field("suspensionDistance", &WheelCollider::suspensionDistance);
  r.Field("suspensionSpring", &WheelCollider::suspensionSpring);
  r.Field("forwardFriction", &WheelCollider::forwardFriction);
  r.Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
  r.Field("wheelDampingRate", &WheelCollider::wheelDampingRate);
  r.Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
  r.Field("motorTorque", &WheelCollider::motorTorque);
  r.Field("brakeTorque", &WheelCollider::brakeTorque);
  r.Field("brakeTorqueScale", &WheelCollider::brakeTorqueScale);
  r.Field("steerAngle", &WheelCollider::steerAngle);
}

WheelCollider::WheelCollider() : wheel_(std::make_unique<WheelState>()) { wheel_->wheel = this; }

WheelCollider::~WheelCollider() { PhysicsWorld::Get().RemoveCollider(*this); }

float WheelCollider::rpm() const { return wheel_->omega * 30.0f / math::kPi; }

bool WheelCollider::isGrounded() const { return wheel_->actor && wheel_->grounded; }

float WheelCollider::sprungMass() const { return wheel_->sprungMass; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!isGrounded()) return false;
  hit = wheel_->hit;
  hit.collider = wheel_->hitCollider.get();
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const WheelState& w = *wheel_;
  Quaternion objectRotation;
  Vector3 top, up;
  if (w.actor) {
    const btTransform& T = w.actor->body->getCenterOfMassTransform();
    Quaternion q = glm::normalize(FromBt(T.getRotation()));
    Vector3 origin = FromBt(T.getOrigin()) - q * w.actor->com;
    objectRotation = q * w.local.rotation;
    top = origin + q * (w.local.position + w.local.rotation * (center * w.scale));
  } else {
    objectRotation = transform().rotation();
    top = transform().TransformPoint(center);
  }
  up = objectRotation * math::kUp;
  float t = std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f);
  float extension = isGrounded() ? w.extension : std::max(0.0f, suspensionDistance) * (1 - t);
  position = top - up * extension;
  rotation = objectRotation * math::AngleAxis(steerAngle, math::kUp) *
             math::AngleAxis(w.spinAngle * math::kRad2Deg, math::kRight);
}

void WheelCollider::Describe(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeDesc::Kind::None;
}

}  // namespace mb
