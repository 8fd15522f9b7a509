// Runs npkill's own search and sizing, as its interactive screen does, without the screen:
// npkill 0.12 (the npm registry's latest) needs a terminal and prints no JSON, so this driver
// takes its services (the folder walker in worker threads, `du -sk` per node_modules two at a
// time, the newest file beside each) and prints what they found as JSON when all are sized.
//
//   node bench/tools/npkill_scan.mjs NPKILL_LIB ROOT
//
// NPKILL_LIB is the lib folder of an installed npkill ($(npm root -g)/npkill/lib).
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [lib, root] = process.argv.slice(2);
if (!lib || !root) {
  console.error('usage: npkill_scan.mjs NPKILL_LIB ROOT');
  process.exit(2);
}
const load = (file) => import(pathToFileURL(path.join(lib, file)).href);
const { LinuxFilesService, MacFilesService, WindowsFilesService, StreamService, ConsoleService } =
  await load('services/index.js');
const { FileWorkerService } = await load('services/files/files.worker.service.js');
const { LoggerService } = await load('services/logger.service.js');
const { SearchStatus } = await load('models/search-state.model.js');
// The rxjs npkill itself loads (its CommonJS build, as Node resolves it).
const requireThere = createRequire(path.join(lib, 'main.js'));
const { from } = requireThere('rxjs');
const { mergeMap, filter, map } = requireThere('rxjs/operators');

const Files = { linux: LinuxFilesService, darwin: MacFilesService, win32: WindowsFilesService }[process.platform];
const logger = new LoggerService();
const files = new Files(new StreamService(), new FileWorkerService(logger, new SearchStatus()));
const console_ = new ConsoleService();
const found = [];
files
  .listDir({ path: root, target: 'node_modules' })
  .pipe(
    mergeMap((data) => from(console_.splitData(data))),
    filter((p) => p !== ''),
    map((p) => ({ path: p, size: 0, modificationTime: -1 })),
    // As npkill's controller: two folders sized at once, then the newest file beside each.
    mergeMap(
      (folder) =>
        files.getFolderSize(folder.path).pipe(
          mergeMap(async (kb) => {
            folder.size = +kb * 1024;
            folder.modificationTime = await files.getRecentModificationInDir(path.join(folder.path, '../'));
            return folder;
          }),
        ),
      2,
    ),
  )
  .subscribe({
    next: (folder) => found.push(folder),
    error: (e) => {
      console.error(String(e));
      process.exit(1);
    },
    complete: () => {
      process.stdout.write(JSON.stringify(found) + '\n');
      process.exit(0);
    },
  });
