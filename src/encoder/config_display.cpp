#include "config_display.h"

#include "frame.h"

const std::vector<const char *> &displayOrder()
{
    static const std::vector<const char *> order = {
        "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7", "Combo8", "Text1",
        "Text2",  "Text3",  "Text4",  "Text5",  "Text6",  "Text7",  "Text8",  "Text9"};
    return order;
}

DisplayPlan planConfigDisplay(const uint8_t *reply)
{
    DisplayPlan plan;
    for (const char *control : displayOrder()) {
        const ConfigField &f = configField(control);
        const uint8_t *p = reply + replyPosition(f.reg);
        DisplayStep step;
        step.field = &f;
        switch (f.kind) {
        case FieldKind::ListIndex:
            // Only the low byte holds the index.
            step.index = p[1];
            if (step.index >= listEntries(f.control).size()) {
                plan.failed = &f;
                return plan;
            }
            break;
        case FieldKind::ProtocolCode:
            step.index = protocolEntryForCode(p[1]);
            if (step.index < 0) {
                plan.failed = &f;
                return plan;
            }
            break;
        case FieldKind::Number16:
            step.text = QString::number(readU16(p));
            break;
        case FieldKind::Number32: {
            int32_t v = 0;
            if (!readU31(p, v)) {
                plan.failed = &f;
                return plan;
            }
            step.text = QString::number(v);
            break;
        }
        }
        plan.steps.push_back(step);
    }
    return plan;
}
