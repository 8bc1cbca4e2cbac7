// The constant tables of the download engine's modules, for the callers that read records by their keys.
#pragma once

namespace vuvodez {

class Exports;
class Sdk;

// The single-file task's states, check results, record keys, suffix, interval and log levels.
void describe_download_task_tables(Sdk& sdk, Exports& exports);
// What the single-file model offers its callers, taken from the task and the error codes.
void describe_download_model_tables(Sdk& sdk, Exports& exports);
// The multi-file task's public states and record keys.
void describe_multi_task_tables(Sdk& sdk, Exports& exports);
// What the multi-file model offers its callers, with the constants of the models' base.
void describe_multi_model_tables(Sdk& sdk, Exports& exports);
// The vocabulary of resource records, with the storage types of the models' base.
void describe_res_type_tables(Exports& exports);

}  // namespace vuvodez
