// This browser's store of the player's set: IndexedDB, database "sdvigayki", store
// "files", each file's bytes under its name.

function database() {
  return new Promise((resolve, reject) => {
    if (!window.indexedDB) return reject(new Error('no IndexedDB'));
    const request = indexedDB.open('sdvigayki', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Every stored file, name -> bytes.
export async function storedFiles() {
  const db = await database();
  return new Promise((resolve, reject) => {
    const files = {};
    const request = db.transaction('files').objectStore('files').openCursor();
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve(files);
      files[cursor.key] = cursor.value;
      cursor.continue();
    };
    request.onerror = () => reject(request.error);
  });
}

// Stores the files (name -> bytes) in one transaction: all of them or none.
export async function storeFiles(files) {
  const db = await database();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction('files', 'readwrite');
    const store = transaction.objectStore('files');
    for (const [name, bytes] of Object.entries(files)) store.put(bytes, name);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  });
}
