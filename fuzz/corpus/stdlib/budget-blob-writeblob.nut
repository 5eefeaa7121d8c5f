local b = blob(1); while (1) { b.writeblob(b); b.writeblob(b); b.seek(0); }
