/*
 * Builds a synthetic chart straight into a gryph's MIDI note list. ChartEvent fills one note as
 * the reader would, and DenseChart steps through time, picking each event's kind from the step
 * index modulo 8.
 */
#include "densechart.h"

namespace sim {

TMidiNoteRef ChartEvent(int note, int ms, int velocity, int length) {
    auto n = std::make_shared<TMidiNote>();
    n->note = note;
    n->StartTime = ms;
    n->velocity = velocity;
    n->single = 1;
    n->Length = length;
    n->Starred = velocity > 120 ? 1 : 0;
    return n;
}

void DenseChart(TGryph& g, int fromMs, int toMs, int everyMs, int lightEvery) {
    auto& notes = g.MIDI->notes;
    notes.clear();
    TMidiNoteRef prev;
    int k = 0;
    for (int t = fromMs; t < toMs; t += everyMs, ++k) {
        // The line cycles over 84..88 in five steps: k = 0, 1, 2, 3, 4 gives 84, 87, 85, 88, 86.
        const int line = 84 + (k * 3) % 5;
        TMidiNoteRef n;
        switch (k % 8) {
            case 0: n = ChartEvent(line, t, 70); break;
            case 1: n = ChartEvent(line, t, 125); break;
            case 2: n = ChartEvent(line, t, 100, 20); break;  // 600 ms tail with five stars
            case 3: n = ChartEvent(89, t, 70); break;
            case 4: n = ChartEvent(91, t, 70); break;
            case 5:
                n = ChartEvent(line, t, 45);
                n->single = 0;
                n->StartLine = 1;
                break;
            default:
                n = ChartEvent(line, t, 10);
                n->single = 0;
                // Cases 6 and 7 attach to the case 5 start (prev), so each cycle yields one
                // three-note melody.
                if (prev) prev->next_ = n;
                break;
        }
        notes.push_back(n);
        // The continue also skips the light flash for note 91, and prev keeps its value.
        if (n->note == 91) continue;  // bonuses stay out of the melody chain
        prev = n->single ? nullptr : n;
        if (lightEvery > 0 && k % lightEvery == 0) notes.push_back(ChartEvent(92, t + everyMs, 80));
    }
}

}  // namespace sim
