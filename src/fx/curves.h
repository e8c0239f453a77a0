// Small time-driven animators: values that ease towards a target, damped
// oscillators and the screen shake, kept in one list of timed visuals.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// Moves `value` towards `dist` by a fixed share of the remaining distance per
// frame step (an exponential approach).
class TCurveValue {
public:
    float value = 0;
    float dist = 0;    // target
    float curve = 0;   // divisor of the remaining distance
    float e = 0.001f;  // tolerance of ValueAchieved

    static std::shared_ptr<TCurveValue> Create(float value, float target, float curve);
    int Update(float f);
    int ValueAchieved() const;
};
using TCurveValueRef = std::shared_ptr<TCurveValue>;

// Moves `value` linearly from StartValue to `dist` over `time` ms of GameTime,
// counted from the first Update.
class TLinearValue {
public:
    float StartValue = 0;
    float value = 0;
    float dist = 0;  // target
    float time = 0;  // duration, ms
    int StartTime = 0;

    static std::shared_ptr<TLinearValue> Create(float start, float target, float duration);
    int Update();
    // Also snaps value to the target once the time is over. Before the first
    // Update the whole game clock counts as elapsed.
    int ValueAchieved();

private:
    bool started_ = false;
};
using TLinearValueRef = std::shared_ptr<TLinearValue>;

// A timed visual of the shared list.
class TVisuals {
public:
    int Death = 0;
    int Under = 0;
    int Over = 0;
    int Drawable = 1;
    int Constant = 0;  // survives ClearVisuals

    virtual ~TVisuals() = default;
    virtual int Update(float f) = 0;
    virtual int Draw() = 0;

    // Update every entry, dropping those that died.
    static void UpdateVisuals(float f);
    static void DrawVisuals();        // entries neither Under nor Over
    static void DrawVisuals_Under();  // Under and not Over
    static void DrawVisuals_Over();   // Over and not Under
    static void ClearVisuals();       // drops every entry that is not Constant
};
using TVisualsRef = std::shared_ptr<TVisuals>;

extern std::vector<TVisualsRef> VisualsList;

// Shakes every clipping widget through ScreenShakeOffset, swinging about one
// and a half times with a decaying amplitude.
class TScreenShake : public TVisuals {
public:
    int Ammount = 5;  // pixels
    float impulse_t = 0;
    int x = 1, y = 1;  // direction signs
    float attenuation_coef = 0;

    virtual int Init(int amount, float attenuation);
    int Update(float f) override;
    int Draw() override { return 0; }
    static std::shared_ptr<TScreenShake> CreateScreenShake(int amount, float attenuation);
};

// A damped oscillator: impulse_strength starts at +scale and swings about one
// and a half times as it decays. The owner reads impulse_strength.
class TImpulse : public TVisuals {
public:
    float impulse_strength = 0;
    float attenuation_coef = 0;
    float impulse_t = 0;
    float impulse_scale = 0;
    float Speed = 0;

    virtual int Init(float scale, float attenuation, float speed);
    int Update(float f) override;
    int Draw() override { return 0; }
    // A new oscillator, appended to VisualsList.
    static std::shared_ptr<TImpulse> CreateImpulse(float scale, float attenuation, float speed);
};
