/*
 * Declares the calibrate subcommand and turns its option texts into inv.calibrate. CLI11 writes
 * the texts into a shared CalibrateTexts while parsing; the returned check runs afterwards, sends
 * them through parseReference and parseSamples, and reports faults through ValueChecks. At least
 * one reference is needed, and influx output is refused.
 */
#include "cli/message_text.h"
#include "cli/verb_options.h"
#include "modbus/sensor_registers.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

namespace {

// A reference lies within what the sensor measures.
constexpr double kMinReferenceTemperature = modbus::kMinTemperature / 100.0,
                 kMaxReferenceTemperature = modbus::kMaxTemperature / 100.0;
// Dividing by 100.0 rather than 100 keeps the fraction of an integer limit, which integer division
// would cut off.
constexpr double kMinReferenceHumidity = modbus::kMinHumidity / 100.0,
                 kMaxReferenceHumidity = modbus::kMaxHumidity / 100.0;

// CLI11 keeps references to these strings and fills them after addCalibrateOptions has returned.
// The check holds the shared_ptr that keeps them alive, so the returned VerbOptions must be kept
// until parsing is over.
struct CalibrateTexts {
    // The default for samples is text, so it takes the same path through parseSamples as a typed
    // value.
    std::string temperature, humidity, samples = "5", recordFile, referenceName;
    CLI::Option* temperatureGiven = nullptr;
    CLI::Option* humidityGiven = nullptr;
};

} // namespace

VerbOptions addCalibrateOptions(CLI::App& app) {
    auto t = std::make_shared<CalibrateTexts>();
    CLI::App* calibrate = app.add_subcommand(
        "calibrate", "average N readings, set the offsets so they match the references, and "
                     "check the readings moved");
    t->temperatureGiven =
        calibrate->add_option("--temperature", t->temperature, "reference temperature, °C")
            ->type_name("REF");
    t->humidityGiven =
        calibrate->add_option("--humidity", t->humidity, "reference relative humidity, %RH")
            ->type_name("REF");
    calibrate->add_option("--samples", t->samples, "readings averaged, 1 to 100; default 5")
        ->type_name("N");
    calibrate
        ->add_option("--record", t->recordFile,
                     "append a JSON line of the run to FILE, whatever its outcome")
        ->type_name("FILE");
    calibrate
        ->add_option("--reference-name", t->referenceName,
                     "the reference instrument, free text, in --record's line")
        ->type_name("TEXT");
    return {calibrate, [t](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Calibrate;
                checkOneAddress(inv, c);
                if (inv.global.format == Format::Influx)
                    c.fail(said("calibrate prints text, csv or json, not influx points"));
                // count() tells an option given with empty text from one not given. The former
                // still goes to parseReference, while an absent reference leaves its field in
                // inv.calibrate as it was.
                const bool temperature = t->temperatureGiven->count() > 0;
                const bool humidity = t->humidityGiven->count() > 0;
                if (!temperature && !humidity)
                    c.fail(said("calibrate needs --temperature REF, --humidity REF or both"));
                if (temperature)
                    c.take(inv.calibrate.temperature, [&](std::string& e) {
                        return parseReference(t->temperature, "--temperature",
                                              kMinReferenceTemperature, kMaxReferenceTemperature,
                                              e);
                    });
                if (humidity)
                    c.take(inv.calibrate.humidity, [&](std::string& e) {
                        return parseReference(t->humidity, "--humidity", kMinReferenceHumidity,
                                              kMaxReferenceHumidity, e);
                    });
                inv.calibrate.record = t->recordFile;
                inv.calibrate.referenceName = t->referenceName;
                c.take(inv.calibrate.samples,
                       [&](std::string& e) { return parseSamples(t->samples, e); });
            }};
}

} // namespace ht2207k::cli
